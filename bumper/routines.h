// Every routine of the intro program by name: its entry (`name_at`), its
// labels and its function, from the one table in routine_table.h.
#pragma once

#include "runtime/machine/translated.h"

#include "bumper/routine_table.h"
