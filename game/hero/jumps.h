// The rise of the hero's jumps, straight and directed, and the whole of the
// big jump: its start, its rise and its ten-frame descent.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
