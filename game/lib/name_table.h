// The game's routine names by first guest address, for messages.
#pragma once

#include <string_view>

#include "runtime/machine/dispatch.h"

// The game's name of a routine built here: its function's name, but for the
// game's main, whose C++ function is game_main (C++ keeps main for the program).
constexpr const char* game_routine_name(const char* function_name) {
    return std::string_view(function_name) == "game_main" ? "main" : function_name;
}

extern const RecompName game_name_table[];
extern const uint32_t game_name_count;
