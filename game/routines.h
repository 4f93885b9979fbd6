// Every routine of the game module by name: its entry (`name_at`), and for a
// routine built here its labels and its function, from the one table in
// routine_table.h.
#pragma once

#include "runtime/machine/translated.h"

#include "game/routine_table.h"
