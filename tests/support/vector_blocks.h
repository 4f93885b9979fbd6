// One table of vector-form parameter blocks for both libraries' start-ups:
// each library's start-up test runs it and must give the same vectors. An
// empty string in `args` stands for the program module's own name.
#pragma once

#include <string>
#include <vector>

#include "tests/game/routine_doubles.h"

struct VectorBlockCase {
    const char* what;
    std::string block;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

inline std::vector<VectorBlockCase> vector_block_cases() {
    return {
        {"no arguments, no environment", exec_block("kid", {}, {}), {"kid"}, {}},
        {"an odd-length name", exec_block("kids", {}, {}), {"kids"}, {}},
        {"arguments without environment", exec_block("kid", {"x", "yy"}, {}), {"", "x", "yy"}, {}},
        {"one argument", exec_block("kid", {"x"}, {}), {"", "x"}, {}},
        {"arguments and environment", exec_block("kid", {"x", "yy"}, {"A=1", "PATH=/dd"}), {"kid", "x", "yy"},
         {"A=1", "PATH=/dd"}},
        {"environment only", exec_block("kid", {}, {"HOME=/h0"}), {"kid"}, {"HOME=/h0"}},
        {"an empty argument", exec_block("kid", {"", "z"}, {"E="}), {"kid", "", "z"}, {"E="}},
    };
}

// The expected argument vector with the module's own name filled in.
inline std::vector<std::string> vector_block_args(const VectorBlockCase& c, const std::string& module_name) {
    std::vector<std::string> args = c.args;
    if (!args.empty() && args[0].empty()) args[0] = module_name;
    return args;
}
