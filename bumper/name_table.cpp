/*
 * Builds the address and name pairs by expanding one routine list under two macros, and counts
 * them.
 */
#include "bumper/name_table.h"

const RecompName bumper_name_table[] = {
#define ROUTINE_DECL(name, entry, ...) {entry, #name},
#define ROUTINE_ENTRY(name, entry) {entry, #name},
#include "bumper/routine_table.h"
#undef ROUTINE_DECL
#undef ROUTINE_ENTRY
};

const uint32_t bumper_name_count = sizeof bumper_name_table / sizeof bumper_name_table[0];
