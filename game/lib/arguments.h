// The command-line parser of the start-up: cuts the parameter text into words
// in place and builds the argument vector on the stack.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_parse_args, 0x11F21C);
