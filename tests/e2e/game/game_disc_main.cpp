// qarvex_game_disc FOLDER: writes the synthetic game disc (FOLDER/game.cue).
#include <cstdio>
#include <string>

#include "tests/e2e/game/game_disc.h"

// Exit status 2 marks a wrong argument count and 1 a disc that could not be written, so a calling
// script can tell them apart.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qarvex_game_disc FOLDER\n");
        return 2;
    }
    std::string error;
    if (!game_disc::write_game_disc(argv[1], &error)) {
        std::fprintf(stderr, "qarvex_game_disc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
