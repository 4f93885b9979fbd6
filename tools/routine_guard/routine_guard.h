// The host-state guard of translated routines. A routine body (between
// ROUTINE(name) and END_ROUTINE(name)) resumes at its entries, so a value it
// keeps in host storage across a call or a loop head is lost to save states
// and run-ahead. The compiler rejects an initialised host local across an
// entry; this check finds the two forms it lets through:
// - a `static` local (only `static constexpr` constants are allowed), and
// - a host local declared without an initialiser (`uint32_t x;`), which may
//   be jumped over.
// It reads the source text: comments, string and character literals and
// preprocessor lines are skipped, statements are split at top-level
// semicolons and block braces, and control headers (if, for, while, switch,
// else, do) and labels in front of a statement are passed over.
#pragma once

#include <string>
#include <vector>

struct GuardFinding {
    std::string routine;
    int line;          // 1-based, in the text given
    std::string what;  // the message without the location
};

struct GuardResult {
    int routines = 0;  // routine bodies looked at
    std::vector<GuardFinding> findings;
};

// Checks every routine body of one source text.
GuardResult check_routine_bodies(const std::string& text);
