// Doubles of the routines a test program serves through the entry table in
// place of the game's, where the program needs no more of them than a return.
#pragma once

#include "runtime/machine/translated.h"

// test_<name>, served at <name>_at: returns at once.
#define EMPTY_DOUBLE(name)                \
    ROUTINE_DECL(test_##name, name##_at); \
    ROUTINE(test_##name)                  \
        COUNT(1);                         \
        RTS();                            \
    END_DOUBLE(test_##name)

// The same, noting its name in `calls` (strings) before it returns.
#define NOTING_DOUBLE(calls, name)        \
    ROUTINE_DECL(test_##name, name##_at); \
    ROUTINE(test_##name)                  \
        COUNT(1);                         \
        (calls).push_back(#name);         \
        RTS();                            \
    END_DOUBLE(test_##name)

// The same answering 0 in D0; ZERO_DOUBLE without the note.
#define NOTING_ZERO_DOUBLE(calls, name)   \
    ROUTINE_DECL(test_##name, name##_at); \
    ROUTINE(test_##name)                  \
        COUNT(1);                         \
        (calls).push_back(#name);         \
        D0 = 0;                           \
        RTS();                            \
    END_DOUBLE(test_##name)

#define ZERO_DOUBLE(name)                 \
    ROUTINE_DECL(test_##name, name##_at); \
    ROUTINE(test_##name)                  \
        COUNT(1);                         \
        D0 = 0;                           \
        RTS();                            \
    END_DOUBLE(test_##name)
