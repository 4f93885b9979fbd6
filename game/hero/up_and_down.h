// The hero's upward and downward pushes: a climb where a ladder or a
// climbable column goes on, otherwise a jump upwards or a crouch downwards.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
