// The game module's globals by name, from the one table in globals.def.
#pragma once

#include "runtime/machine/guest_globals.h"

#define QV_GLOBAL(name, offset, type) inline constexpr GuestGlobal<type, offset> name{};
#define QV_ARRAY(name, offset, type, count) inline constexpr GuestArray<type, offset, count> name{};
#define QV_THUNK(name, offset) inline constexpr GuestThunk<offset> name{};
#include "game/lib/globals.def"
#undef QV_GLOBAL
#undef QV_ARRAY
#undef QV_THUNK
