#include "game/lib/name_table.h"

const RecompName game_name_table[] = {
#define ROUTINE_DECL(name, entry, ...) {entry, game_routine_name(#name)},
#define ROUTINE_ENTRY(name, entry) {entry, #name},
#include "game/routine_table.h"
#undef ROUTINE_DECL
#undef ROUTINE_ENTRY
};

const uint32_t game_name_count = sizeof game_name_table / sizeof game_name_table[0];
