// The intro program's routine table against the routines linked in.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bumper/name_table.h"
#include "game/lib/name_table.h"
#include "tests/support/routine_identity.h"

namespace {

// Cross-checks three lists of the intro program's routines: those registered in the linked
// program, the name table, and rows made here by expanding the routine table with ROUTINE_DECL as
// an address and name pair. identity_faults compares them and must return no complaints; the
// second test checks the name table's own order and limits.
std::vector<RecompName> built_rows() {
    return {
#define ROUTINE_DECL(name, entry, ...) {entry, #name},
#define ROUTINE_ENTRY(name, entry)
#include "bumper/routine_table.h"
#undef ROUTINE_DECL
#undef ROUTINE_ENTRY
    };
}

TEST(BumperNameTable, RoutinesSitWhereTheTableSaysAndStayInsideTheirRange) {
    std::vector<const RoutineInfo*> routines;
    for (size_t i = 0; i < registered_routine_count(); i++) routines.push_back(registered_routine(i));
    std::vector<RecompName> table(bumper_name_table, bumper_name_table + bumper_name_count);
    EXPECT_EQ(identity_faults(routines, table, built_rows()), std::vector<std::string>{});
}

TEST(BumperNameTable, EntriesAscendBelowTheGameModuleAndNamesAreUnique) {
    std::set<std::string> seen;
    for (uint32_t i = 0; i < bumper_name_count; i++) {
        const RecompName& row = bumper_name_table[i];
        // 68000 instructions start on even addresses.
        EXPECT_EQ(row.address % 2, 0u) << row.name;
        EXPECT_GE(row.address, 0x0e0000u) << row.name;
        EXPECT_LT(row.address, game_name_table[0].address) << row.name;
        if (i > 0) {
            // Strictly greater, so two names at one address fail as well.
            EXPECT_GT(row.address, bumper_name_table[i - 1].address) << row.name;
        }
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    }
    EXPECT_EQ(bumper_name_table[0].address, 0x0e0054u);
    EXPECT_EQ(std::string(bumper_name_table[bumper_name_count - 1].name), "bumper_return_end");
}

}  // namespace
