/*
 * Checks the game's table of routine names for order, range and uniqueness, and holds it against
 * the routines registered in the test program. The registered routines are gathered as RoutineInfo
 * pointers and go one of two ways: to identity_faults, whose list of fault texts must come back
 * empty, or into the dispatch array, where each named address is then looked up. That check
 * function is itself tried on a small made-up table with known faults. A few fixed name and
 * address pairs tie the table to absolute positions.
 */
#include "game/lib/name_table.h"

#include "runtime/machine/dispatch.h"
#include "runtime/machine/guest_program.h"
#include "tests/support/routine_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Scans the table in order for an exact match and returns a pointer into it, or null when no row
// has the name, so callers must test the result before they read the address.
const RecompName* find_name(const char* name) {
    for (uint32_t i = 0; i < game_name_count; i++)
        if (std::strcmp(game_name_table[i].name, name) == 0) return &game_name_table[i];
    return nullptr;
}

// The game's own description, the one that carries its names.
const GuestProgram* game_program() {
    // The program is recognised by the address of its name table, not by any text, so a copy of
    // the table with equal contents would not match.
    for (size_t i = 0; i < guest_program_count(); i++)
        if (guest_program(i)->names == game_name_table) return guest_program(i);
    return nullptr;
}

TEST(NameTable, AddressesAreEvenAscendingAndInsideTheGamesCode) {
    const GuestProgram* game = game_program();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->name_count, game_name_count);
    for (uint32_t i = 0; i < game_name_count; i++) {
        const uint64_t address = game_name_table[i].address;
        // 68000 instructions begin at even addresses, and the dispatch array has one slot per two
        // bytes, so an odd address could not have a slot of its own.
        EXPECT_EQ(address % 2, 0u) << game_name_table[i].name;
        EXPECT_GE(address, game->code_start) << game_name_table[i].name;
        EXPECT_LT(address, game->code_end) << game_name_table[i].name;
        if (i > 0) {
            // The comparison is strict, so two names for one address fail here as well as rows out
            // of order.
            EXPECT_GT(address, game_name_table[i - 1].address)
                << game_name_table[i - 1].name << " before " << game_name_table[i].name;
        }
    }
}

TEST(NameTable, NamesAreUniqueAndNonEmpty) {
    std::set<std::string> seen;
    for (uint32_t i = 0; i < game_name_count; i++) {
        // This one must stop the test: the strlen below would read through a null pointer.
        ASSERT_NE(game_name_table[i].name, nullptr);
        EXPECT_GT(std::strlen(game_name_table[i].name), 0u);
        EXPECT_TRUE(seen.insert(game_name_table[i].name).second) << game_name_table[i].name;
    }
}

// The routines the table marks as built.
std::vector<RecompName> built_rows() {
    // The routine table is expanded in place as initialisers: each ROUTINE_DECL becomes a row of
    // entry and quoted name, while ROUTINE_ENTRY expands to nothing and adds no row. Both macros
    // are undefined again so that they can be given another meaning later.
    return {
#define ROUTINE_DECL(name, entry, ...) {entry, #name},
#define ROUTINE_ENTRY(name, entry)
#include "game/routine_table.h"
#undef ROUTINE_DECL
#undef ROUTINE_ENTRY
    };
}

TEST(NameTable, RoutinesSitWhereTheTableSaysAndStayInsideTheirRange) {
    std::vector<const RoutineInfo*> routines;
    for (size_t i = 0; i < registered_routine_count(); i++) routines.push_back(registered_routine(i));
    std::vector<RecompName> table(game_name_table, game_name_table + game_name_count);
    EXPECT_EQ(identity_faults(routines, table, built_rows(), game_routine_name), std::vector<std::string>{});
}

// The program's entry table, built from the game's own routines (no test
// stand-ins): every routine the name table names is served there, at its
// first entry by the routine of that name, or as a declared label of the
// routine it belongs to.
TEST(NameTable, EveryNamedRoutineIsServedByItsRealRoutine) {
    std::vector<const RoutineInfo*> own;
    for (size_t i = 0; i < registered_routine_count(); i++)
        if (!registered_routine(i)->stand_in) own.push_back(registered_routine(i));
    build_dispatch_array_from(own.data(), own.size());
    std::vector<std::string> unserved;
    for (uint32_t i = 0; i < game_name_count; i++) {
        const RecompName& row = game_name_table[i];
        const uint32_t address = uint32_t(row.address);
        bool served = false;
        for (const RoutineInfo* r : own) {
            // The registered name is passed through game_routine_name before it is compared, since
            // the table's spelling is the one that counts here.
            const bool first_entry = r->start == address && game_routine_name(r->name) == std::string(row.name);
            bool label = false;
            for (uint32_t k = 0; k < r->label_count; k++) label = label || r->labels[k] == address;
            // A matching declaration is not enough; the slot must also hold this routine's
            // function. An address 6 bytes past range_start is looked up in slot 3.
            if ((first_entry || label) && dispatch_array[(address - recomp_header.range_start) / 2] == r->function)
                served = true;
        }
        if (!served) unserved.push_back(row.name);
    }
    EXPECT_EQ(unserved, std::vector<std::string>{});
}

// The same check on planted faults: each is found, and only it.
uint32_t planted_body(uint32_t entry) { return entry; }

TEST(NameTable, TheIdentityCheckFindsPlantedFaults) {
    const uint32_t labels[] = {0x100006};
    const RoutineInfo first = {"first", 0x100000, planted_body, labels, 1, 2, false};   // entries 2, 4 (6 is a label)
    // The table puts second at 0x10000a, so this start at 0x100012 is the planted mismatch.
    const RoutineInfo moved = {"second", 0x100012, planted_body, nullptr, 0, 0, false};
    // With the label at 6 left out, four entries fall at offsets 2, 4, 8 and 0xA. The last one is
    // 0x10000a, where the table has second begin.
    const RoutineInfo long_one = {"first", 0x100000, planted_body, labels, 1, 4, false};  // entries up to 0x10000a
    const std::vector<RecompName> table = {{0x100000, "first"}, {0x100006, "first_label"}, {0x10000a, "second"}};
    struct Case {
        const char* what;
        std::vector<const RoutineInfo*> routines;
        std::vector<RecompName> built;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"sound", {&first}, {{0x100000, "first"}}, {}},
        {"built but not linked", {&first}, {{0x100000, "first"}, {0x10000a, "second"}},
         {"second is marked built but not linked in"}},
        {"linked at another entry", {&first, &moved}, {}, {"second is linked at another entry"}},
        {"return point in the next routine", {&long_one}, {}, {"first has an entry inside the next routine"}},
    };
    for (const Case& c : cases) EXPECT_EQ(identity_faults(c.routines, table, c.built), c.faults) << c.what;
}

TEST(NameTable, KnownEntries) {
    struct Case {
        const char* name;
        uint32_t address;
    };
    // Fixed pairs catch what the order and range tests cannot: a table whose rows are all shifted
    // by the same even amount could still ascend and stay inside the code.
    const Case cases[] = {
        {"main", 0x102a0c},
        {"plane_B_over_A", 0x10326e},
        {"init_combat", 0x104f56},
        {"check_enemy_combat", 0x105276},
        {"drop_sprite", 0x109734},
        {"randomize", 0x10beb2},
        {"install_palette", 0x116412},
        {"play_bumper", 0x116642},
        {"display_clean_disc_sign", 0x11afdc},
        {"can_open_door", 0x11c230},
        {"take_out_locked_sign", 0x11c304},
    };
    for (const Case& c : cases) {
        const RecompName* row = find_name(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->address, c.address) << c.name;
    }
}

}  // namespace
