// Building the entry table and dispatch array, and naming addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/dispatch.h"
#include "runtime/machine/guest_program.h"
#include "tests/support/fatal_capture.h"

static uint32_t f_one(uint32_t entry) { return entry; }
static uint32_t f_two(uint32_t entry) { return entry + 2; }

static std::string build_message(std::vector<const RoutineInfo*> routines) {
    return fatal_message_of([&] { build_dispatch_array_from(routines.data(), routines.size()); });
}

TEST(DispatchArray, SlotsCoverEveryEvenAddressOfTheRange) {
    static const uint32_t labels[] = {0x0E2040};
    RoutineInfo one = {"one", 0x0E2000, f_one, labels, 1, 2, false};
    RoutineInfo two = {"two", 0x120054, f_two, nullptr, 0, 0, false};
    EXPECT_EQ(build_message({&one, &two}), "");
    EXPECT_EQ(dispatch_count, 131080u);
    EXPECT_EQ(dispatch_array[(0x0E2000 - recomp_header.range_start) / 2], f_one);
    EXPECT_EQ(dispatch_array[(0x0E2002 - recomp_header.range_start) / 2], f_one);
    EXPECT_EQ(dispatch_array[(0x0E2004 - recomp_header.range_start) / 2], f_one);
    EXPECT_EQ(dispatch_array[(0x0E2006 - recomp_header.range_start) / 2], nullptr);
    EXPECT_EQ(dispatch_array[(0x0E2040 - recomp_header.range_start) / 2], f_one);
    EXPECT_EQ(dispatch_array[dispatch_count - 2], f_two);   // 0x120054
    EXPECT_EQ(recomp_header.entry_count, 5u);
    EXPECT_EQ(recomp_header.range_start, 0x0E0048u);
    EXPECT_EQ(recomp_header.range_end, 0x120056u);
    ASSERT_EQ(entry_table_size(), 5u);
    for (size_t i = 1; i < entry_table_size(); i++) EXPECT_LT(entry_table()[i - 1].address, entry_table()[i].address);
}

TEST(DispatchArray, RejectsBadTables) {
    static const uint32_t odd[] = {0x0E2011};
    static const uint32_t outside[] = {0x120056};
    static const uint32_t below[] = {0x0E0046};
    static const uint32_t shared[] = {0x0E3000};
    RoutineInfo with_odd = {"with_odd", 0x0E2000, f_one, odd, 1, 0, false};
    RoutineInfo with_outside = {"with_outside", 0x0E2000, f_one, outside, 1, 0, false};
    RoutineInfo with_below = {"with_below", 0x0E2000, f_one, below, 1, 0, false};
    RoutineInfo first = {"first", 0x0E2000, f_one, shared, 1, 0, false};
    RoutineInfo second = {"second", 0x0E3000, f_two, nullptr, 0, 0, false};
    RoutineInfo same_start = {"same_start", 0x0E2000, f_two, nullptr, 0, 0, false};
    RoutineInfo crowded = {"crowded", 0x0E2000, f_one, nullptr, 0, 3, false};
    RoutineInfo neighbour = {"neighbour", 0x0E2006, f_two, nullptr, 0, 0, false};
    RoutineInfo at_end = {"at_end", 0x120052, f_one, nullptr, 0, 2, false};

    EXPECT_EQ(build_message({&with_odd}), "entry 0e2011 of with_odd is odd");
    EXPECT_EQ(build_message({&with_outside}),
              "entry 120056 of with_outside lies outside the translated range 0e0048 to 120056");
    EXPECT_EQ(build_message({&with_below}),
              "entry 0e0046 of with_below lies outside the translated range 0e0048 to 120056");
    EXPECT_EQ(build_message({&first, &second}), "two functions claim 0e3000: first and second");
    EXPECT_EQ(build_message({&first, &same_start}), "two functions claim 0e2000: first and same_start");
    EXPECT_EQ(build_message({&crowded, &neighbour}),
              "return point 0e2006 of crowded lies outside its routine (0e2000 to 0e2006)");
    EXPECT_EQ(build_message({&at_end}), "return point 120056 of at_end lies outside its routine (120052 to 120056)");
}

TEST(DispatchArray, AStandInTakesThePlaceOfTheRoutineWithAnEntryThere) {
    static const uint32_t block[] = {0x0E2010};
    RoutineInfo game = {"game", 0x0E2000, f_one, block, 1, 2, false};
    RoutineInfo other = {"other", 0x0E3000, f_one, nullptr, 0, 0, false};
    RoutineInfo at_start = {"at_start", 0x0E2000, f_two, nullptr, 0, 0, true};
    RoutineInfo at_block = {"at_block", 0x0E2010, f_two, nullptr, 0, 0, true};
    RoutineInfo second_at_start = {"second_at_start", 0x0E2000, f_one, nullptr, 0, 0, true};
    for (const RoutineInfo* stand_in : {&at_start, &at_block}) {
        const RoutineInfo* routines[] = {&game, stand_in, &other};
        build_dispatch_array_from(routines, 3);
        // The game's routine is gone with every entry of its own, its return points too.
        ASSERT_EQ(entry_table_size(), 2u) << stand_in->name;
        EXPECT_EQ(entry_table()[0].address, stand_in->start);
        EXPECT_EQ(entry_table()[0].function, f_two);
        EXPECT_EQ(entry_table()[1].address, 0x0E3000u);
    }
    EXPECT_EQ(build_message({&at_start, &second_at_start}), "two functions claim 0e2000: at_start and second_at_start");
    build_dispatch_array();
}

TEST(GameNames, GreatestNamedAddressNotAbove) {
    static const RecompName names[] = {
        {0x100100, "alpha"}, {0x100200, "beta"}, {0x100200, "beta_again"}, {0x100300, "gamma"}};
    set_name_table(names, 4);
    EXPECT_STREQ(game_name_at(0x1000FF), "?");
    EXPECT_STREQ(game_name_at(0x100100), "alpha");
    EXPECT_STREQ(game_name_at(0x1001FF), "alpha");
    EXPECT_STREQ(game_name_at(0x100200), "beta_again");   // the later of two records wins
    EXPECT_STREQ(game_name_at(0x120000), "gamma");
    EXPECT_EQ(recomp_header.name_count, 4u);
    set_name_table(nullptr, 0);
    EXPECT_STREQ(game_name_at(0x100200), "?");
}

TEST(Reports, MessagesAsTheUserSeesThem) {
    static const RecompName names[] = {{0x104000, "lib_helpers"}};
    set_name_table(names, 1);
    EXPECT_EQ(fatal_message_of([] { report_cpu_exception(vector_illegal_instruction, 0x104010); }), "CPU exception 4 at 104010 (lib_helpers)");
    EXPECT_EQ(fatal_message_of([] { report_bad_entry(0x104012, 0x104000); }),
              "bad entry 104012 into function 104000 (lib_helpers)");
    set_name_table(nullptr, 0);
}

// A program inside the test program's extent: the range stays, the narrower
// program answers for its own code, and its calls into interpreted code are
// not drawing calls (it reads none).
TEST(GuestPrograms, TheRangeHoldsEveryProgramAndTheNarrowestOwnsAnAddress) {
    static const GuestProgram inner = {"inner", 0x0F0000, 0x0F1000, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
    const GuestProgram* outer = guest_program_at(0x0E0048);
    ASSERT_NE(outer, nullptr);
    register_guest_program(&inner);
    EXPECT_EQ(recomp_header.range_start, 0x0E0048u);
    EXPECT_EQ(recomp_header.range_end, 0x120056u);
    EXPECT_EQ(guest_program_at(0x0F0000), &inner);
    EXPECT_EQ(guest_program_at(0x0F0FFE), &inner);
    EXPECT_EQ(guest_program_at(0x0F1000), outer);
    EXPECT_EQ(guest_program_at(0x120056), nullptr);
    EXPECT_EQ(guest_program_at(0x0E0046), nullptr);
}
