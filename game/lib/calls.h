// Calls of the library's start-up and helper routines that make no A5 check:
// the start-up before A5 holds the global pointer and around the stack set-up
// and main, the arithmetic helpers towards their shared divide core.
#pragma once

#include "runtime/machine/translated.h"

// BSR to a fixed routine, without the A5 check.
#define CALL_UNCHECKED(callee) QV_CALL_UNCHECKED_(callee, callee##_at, QV_AUTO_ENTRY_(__COUNTER__))
#define QV_CALL_UNCHECKED_(callee, target, return_point) \
    do {                                                  \
        push32(return_point);                             \
        uint32_t next_ = callee(target);                  \
        if (next_ != (return_point)) return next_;        \
    } while (0);                                          \
    QV_RESUME_AT_(return_point)

// JSR to a guest address through the entry table, without the A5 check.
#define CALL_GUEST_UNCHECKED(target) QV_CALL_GUEST_UNCHECKED_((target), QV_AUTO_ENTRY_(__COUNTER__))
#define QV_CALL_GUEST_UNCHECKED_(target, return_point) \
    do {                                                \
        uint32_t to_ = (target);                        \
        push32(return_point);                           \
        uint32_t next_ = call_guest(to_);               \
        if (next_ != (return_point)) return next_;      \
    } while (0);                                        \
    QV_RESUME_AT_(return_point)

// A call of a library routine that lives in another file of the library: a
// JSR to its entry, with the A5 check, reached through the entry table.
#define CALL_ENTRY(callee) CALL_GUEST(callee##_at)
