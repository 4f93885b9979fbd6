// Keys, tools, areas, drops and events end to end, headless and native, on a
// builder disc with the synthetic main module: the real start-up unpacks the
// module's starting quantities and permanent tools and reaches this
// program's main, which plays a visit of playfield 11 the way the playfield
// loop's steps reach the item routines (the loop itself and the playfield
// tools are other routines' work): the new game's quantities, the tools the
// playfield places, the locked door, the key taken, the door again, the area
// tool taken, an enemy's drops, its event animation, the rubies' number
// field, and the tools placed on the next visit. add_to_playfield_tools,
// set_new_map and tell_what_got are this program's: they note their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/drops.h"
#include "game/items/keys.h"
#include "game/items/perm_tools.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

constexpr uint32_t visit_pf = 11;
constexpr uint32_t door_cell = 79;
constexpr uint32_t key_tool = 0, area_tool = 12;
constexpr int32_t enemy_x = 30, enemy_y = 50;

struct Call {
    uint32_t entry;
    std::vector<uint32_t> args;
    bool operator==(const Call&) const = default;
};

// What main saw, step by step.
struct Seen {
    int calls = 0;
    bool finished = false;
    std::vector<uint16_t> quantities;            // after initial_item_quantity: 26 items and the shield
    std::vector<Call> calls_made;                // the doubles' calls, in order
    std::vector<uint32_t> placed_first, placed_next;   // tools check_if_have_tool lets the playfield place
    uint32_t locked = 99, opened = 99;           // check_for_key before and after the key
    uint32_t key_result = 99, area_result = 99;
    bool key_flag = false, area_flag = false;
    uint8_t area_open = 0, leave = 0;
    uint8_t tool_10_playfield = 0;
    bool flag_166 = false;
    int32_t animation = 0;
    std::string rubies_field;
    uint32_t seed_before = 0;
    uint32_t scratch = 0;
    size_t mark = 0;
};
Seen seen;

void note(uint32_t entry, uint32_t args) {
    Call c{entry, {}};
    for (uint32_t k = 1; k <= args; k++) c.args.push_back(guest_read32(cpu.a[7] + 4 * k));
    seen.calls_made.push_back(c);
}

bool is_flag_set(uint32_t n) { return (experiences[n / 8] >> (n % 8)) & 1; }

constexpr uint16_t main_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;

}  // namespace

ROUTINE_DECL(test_main, game_main_at);
ROUTINE_DECL(test_add_to_playfield_tools, add_to_playfield_tools_at);
ROUTINE_DECL(test_set_new_map, set_new_map_at);
ROUTINE_DECL(test_tell_what_got, tell_what_got_at);

ROUTINE(test_add_to_playfield_tools)
    COUNT(1);
    note(add_to_playfield_tools_at, 6);
    RTS();
END_DOUBLE(test_add_to_playfield_tools)

ROUTINE(test_set_new_map)
    COUNT(1);
    note(set_new_map_at, 4);
    RTS();
END_DOUBLE(test_set_new_map)

ROUTINE(test_tell_what_got)
    COUNT(1);
    note(tell_what_got_at, 1);
    RTS();
END_DOUBLE(test_tell_what_got)

// A call from main: the arguments pushed last first, the call through the
// entry table, the arguments removed.
#define STEP_CALL(routine, ...)           \
    D7 = push_args({__VA_ARGS__});        \
    CALL(routine);                        \
    A7 += 4 * D7

// The playfield's set-up: every permanent tool of this playfield that
// check_if_have_tool lets in, into `list`.
#define PLACE_TOOLS(label, list)                                                       \
    D6 = 0;                                                                            \
  LOOP(label);                                                                         \
    COUNT(2);                                                                          \
    if (perm_tools[perm_tool_size * D6 + perm_tool_playfield] != visit_pf) goto label##_next; \
    STEP_CALL(check_if_have_tool, D6);                                                 \
    if (D0 == 0) seen.list.push_back(D6);                                              \
  label##_next:                                                                        \
    D6 += 1;                                                                           \
    if (D6 < perm_tool_count) AGAIN(label)

ROUTINE(test_main)
    COUNT(1);
    seen.calls++;
    save_registers(main_saved);
    STEP_CALL(lib_malloc, 512);
    seen.scratch = D0;
    pf_number = visit_pf;
    STEP_CALL(initial_item_quantity);
    for (uint32_t i = 0; i < 27; i++) seen.quantities.push_back(item_quantity[i]);

    PLACE_TOOLS(first_visit, placed_first);
    STEP_CALL(check_for_key, door_cell, visit_pf);
    seen.locked = D0;
    STEP_CALL(pick_up_perm_tool, key_tool);
    seen.key_result = D0;
    seen.key_flag = is_flag_set(key_flag_base + key_tool);
    STEP_CALL(check_for_key, door_cell, visit_pf);
    seen.opened = D0;
    seen.mark = seen.calls_made.size();
    STEP_CALL(pick_up_perm_tool, area_tool);
    seen.area_result = D0;
    seen.area_flag = is_flag_set(key_flag_base + area_tool);
    seen.area_open = area_flags[area_hotspot_index[area_tool - first_area]];
    seen.leave = leave_playfield;

    // The enemy in slot 1 defeated: its drops, then its event.
    slot_info[1] = seen.scratch;
    write16(seen.scratch + 4, 1);
    slot_alive[1] = 1;
    seen.seed_before = random_seed;
    STEP_CALL(leave_item, 6, uint32_t(enemy_x), uint32_t(enemy_y));
    STEP_CALL(leave_item, 21, uint32_t(enemy_x), uint32_t(enemy_y));
    seen.tool_10_playfield = perm_tools[perm_tool_size * 10 + perm_tool_playfield];
    seen.flag_166 = is_flag_set(166);
    pending_animation = -1;
    STEP_CALL(start_anim, visit_pf, 1, 6);
    seen.animation = pending_animation;

    STEP_CALL(my_sprintf, seen.scratch + 16, 3, rubies);
    for (uint32_t i = 0; i < 4; i++) seen.rubies_field += char(read8(seen.scratch + 16 + i));

    PLACE_TOOLS(next_visit, placed_next);
    STEP_CALL(lib_free, seen.scratch);
    restore_registers(main_saved);
    seen.finished = true;
    D0 = 0;
    RTS();
END_DOUBLE(test_main)

namespace {

// The random pickup of drop kind 6 from the module's seed, as the generator
// makes it: pickup 4 when the first draw is 1 mod 5, else 2 or 3 by a second.
uint32_t kind_6_pickup(uint32_t seed) {
    auto draw = [&seed] {
        seed = (seed * 415821u + 1) & 0xFFFF;
        return seed >> 2;
    };
    if (draw() % 5 == 1) return 4;
    return draw() % 2 ? 2 : 3;
}

TEST(ItemsEndToEnd, AVisitTakesTheKeyOpensTheDoorAndTheAreaAndLeavesTheDrops) {
    fs::path dir = fresh_folder("items");
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "items.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "items.cue"), &error))
        << error;
    seen = Seen{};
    presented_count = 0;
    withdraw_routine(game_main);
    ProgramRun run = run_installed_program(program, {"--headless", "--frames", "600", bin});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(seen.calls, 1) << run.log;
    ASSERT_TRUE(seen.finished) << run.log;

    // The new game's quantities are the module's.
    const std::array<uint8_t, 27> q = vorn_default_initial_quantities();
    ASSERT_EQ(seen.quantities.size(), 27u);
    for (uint32_t i = 0; i < 27; i++) EXPECT_EQ(seen.quantities[i], q[i]) << i;

    // The playfield's tools from the module's records: the key and the area tool.
    std::vector<uint32_t> in_playfield;
    const std::vector<VornPermTool> tools = vorn_default_perm_tools();
    for (uint32_t t = 0; t < tools.size(); t++)
        if (tools[t].playfield == visit_pf) in_playfield.push_back(t);
    EXPECT_EQ(in_playfield, (std::vector<uint32_t>{key_tool, area_tool}));
    EXPECT_EQ(seen.placed_first, in_playfield);

    // The door of cell 79 in playfield 11 wants key flag 128, which the key sets.
    EXPECT_EQ(seen.locked, 0u);
    EXPECT_EQ(seen.key_result, 1u) << "the key's record is freed";
    EXPECT_TRUE(seen.key_flag);
    EXPECT_EQ(seen.opened, 1u);

    // The area tool: area 12 opens at index 14 with scrolling, flag 140, the
    // playfield ends, the tool stays.
    EXPECT_EQ(seen.area_result, 0u);
    EXPECT_TRUE(seen.area_flag);
    EXPECT_EQ(seen.area_open, 1);
    EXPECT_EQ(seen.leave, 1);
    ASSERT_GT(seen.calls_made.size(), seen.mark);
    EXPECT_EQ(seen.calls_made[seen.mark].entry, set_new_map_at);

    // The drops: kind 6's random pickup and key 10 at its fixed cell.
    const uint32_t pickup = kind_6_pickup(seen.seed_before);
    std::vector<Call> drops(seen.calls_made.begin() + std::ptrdiff_t(seen.mark) + 1, seen.calls_made.end());
    EXPECT_EQ(drops, (std::vector<Call>{
                         {add_to_playfield_tools_at, {1, pickup, enemy_x + 7, enemy_y + 7, pickup, 80}},
                         {add_to_playfield_tools_at, {0, 10, 119, 28, 5, 0}},
                     }));
    EXPECT_EQ(seen.tool_10_playfield, visit_pf);
    EXPECT_TRUE(seen.flag_166);

    // Playfield 11's figure struck by projectile type 6: animation 3.
    EXPECT_EQ(seen.animation, 3);
    EXPECT_EQ(seen.rubies_field, std::string(" 20") + '\0');

    // The next visit leaves the taken key out, places key 10 that the enemy
    // left here (revealed, not taken) and the area tool again.
    EXPECT_EQ(seen.placed_next, (std::vector<uint32_t>{10, area_tool}));
    EXPECT_EQ(interp_only, 0);

    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
