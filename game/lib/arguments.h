// The command-line parser of the start-up: cuts the parameter text into words
// in place and builds the argument vector on the stack.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

