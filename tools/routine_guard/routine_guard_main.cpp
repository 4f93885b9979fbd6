// routine_guard FILE_OR_FOLDER...: checks the routine bodies of every C++
// source in them (folders searched recursively, in name order) and lists each
// static local and each host local without an initialiser as
// "path:line: routine: message". Exit status 0 when there is none, 1 when
// there are some, 2 when a path cannot be read or no routine body was found.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/routine_guard/routine_guard.h"

namespace fs = std::filesystem;

static bool is_source(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".cc" || extension == ".hpp";
}

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; i++) {
        std::error_code error;
        fs::path path = argv[i];
        if (fs::is_directory(path, error)) {
            for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file() && is_source(it->path())) files.push_back(it->path());
        } else if (fs::is_regular_file(path, error)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "routine_guard: cannot read %s\n", argv[i]);
            return 2;
        }
        if (error) {
            std::fprintf(stderr, "routine_guard: cannot list %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());

    int routines = 0;
    size_t findings = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in && !in.eof()) {
            std::fprintf(stderr, "routine_guard: cannot read %s\n", file.string().c_str());
            return 2;
        }
        GuardResult result = check_routine_bodies(text.str());
        routines += result.routines;
        for (const GuardFinding& f : result.findings)
            std::printf("%s:%d: %s: %s\n", file.string().c_str(), f.line, f.routine.c_str(), f.what.c_str());
        findings += result.findings.size();
    }
    std::printf("%d routine bodies in %zu files, %zu findings\n", routines, files.size(), findings);
    if (routines == 0) {
        std::fprintf(stderr, "routine_guard: no routine body found\n");
        return 2;
    }
    return findings == 0 ? 0 : 1;
}
