// discbuild DESCRIPTION IMAGE.bin [IMAGE.cue]: writes the disc a description
// file describes. Without a cue path the sheet goes beside the image, with
// the image's name and ".cue".
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/discbuild/discbuild.h"

// Returns 2 so that main can pass it on as the exit status, distinct from the 1 of a file that
// cannot be opened or a build that fails.
static int usage() {
    std::fprintf(stderr,
                 "usage: discbuild DESCRIPTION IMAGE.bin [IMAGE.cue]\n"
                 "Writes the CD-i disc image DESCRIPTION describes, and a cue sheet naming it.\n"
                 "Host files the description names are relative to the description's folder.\n\n%s",
                 discbuild_format_help);
    return 2;
}

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists; a lone "--help" already
    // fails the count.
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "--help") == 0) return usage();
    std::string description_path = argv[1];
    FILE* file = std::fopen(description_path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "discbuild: cannot open %s\n", description_path.c_str());
        return 1;
    }
    std::string description;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) description.append(chunk, got);
    std::fclose(file);

    size_t slash = description_path.find_last_of("/\\");
    // "discs/a.txt" gives "discs"; a bare "a.txt" gives an empty base, which means the current
    // folder.
    std::string base = slash == std::string::npos ? std::string() : description_path.substr(0, slash);
    std::string bin = argv[2];
    // An empty third argument stays empty, and no sheet is written.
    std::string cue = argc == 4 ? std::string(argv[3]) : bin;
    if (argc == 3) {
        size_t dot = cue.find_last_of('.');
        size_t cue_slash = cue.find_last_of("/\\");
        // Only a dot after the last separator starts an extension: "out/game.bin" becomes
        // "out/game.cue", while "out.d/game" keeps its folder and becomes "out.d/game.cue".
        if (dot != std::string::npos && (cue_slash == std::string::npos || dot > cue_slash)) cue.erase(dot);
        cue += ".cue";
    }
    std::string error;
    if (!discbuild_write(description, base, bin, cue, &error)) {
        std::fprintf(stderr, "discbuild: %s: %s\n", description_path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
