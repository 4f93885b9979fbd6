// The game's routine names by first guest address, for messages.
#pragma once

#include "runtime/machine/dispatch.h"

extern const RecompName game_name_table[];
extern const uint32_t game_name_count;
