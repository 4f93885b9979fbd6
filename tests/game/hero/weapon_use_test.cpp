// init_weapon as a table of press, item and preconditions against the calls
// it makes (in order, with their arguments) and what it changes: the sword
// with and without upgrades, every item block with its refusals, the rubies
// at the edge of each price, the big jump's cell tests, the dispatch of
// tools 12 and 99, and an offset outside the served blocks.
#include <gtest/gtest.h>

#include <functional>

#include "game/hero/weapon_use.h"
#include "tests/game/hero_weapon_support.h"
#include "tests/support/fatal_capture.h"
#include "tools/discbuild/vorn_module.h"

namespace {

using Calls = std::vector<WeaponCall>;

// Each case sets up a state, runs init_weapon_at once and compares the logged calls, with order
// and arguments, against a list built by these small helpers. The routines that init_weapon_at
// calls are replaced by doubles that log themselves and, where a result matters, return an answer
// stored in guest memory. A tool press goes through item_use_table, a table of signed offsets, to
// the block that serves the item. Later tests check that table against the module, let the real
// shot code run against a wall and feed the dispatch an offset that no block serves.
WeaponCall thrust() { return weapon_call(init_sword_thrust_at); }
// play_sound(n) as sound_double logs it, with a second long of 1.
WeaponCall sound(int32_t n) { return weapon_call(play_sound_at, {n, 1}); }
// The argument is the item whose count goes down, which can differ from the tool pressed: the oil
// lamp is tool 2 but uses item 19.
WeaponCall used(int32_t item) { return weapon_call(use_item_at, {item}); }
// The call is expected even when the rubies do not suffice. It then stands alone, without a thrust
// or a sound, and rubies_sign_pending ends at 1.
WeaponCall paid(int32_t n) { return weapon_call(use_rubies_at, {n}); }

// The tools of the synthetic module's item_use_table.
constexpr uint8_t tool_lamp = 0, tool_oil_lamp = 2, tool_glove = 3, tool_lobbed = 4, tool_triple = 5,
                  tool_big_jump = 6, tool_bombs = 7, tool_rope = 8, tool_freeze = 9, tool_thrown = 10, tool_water = 11;

// set runs after base_state and overrides only what the case needs. check runs after the checks
// that all cases share.
struct UseCase {
    const char* what;
    std::function<void()> set;
    Calls calls;
    std::function<void()> check;
};

// damage goes to the hero's slot_damage, where 0 means unhurt. Upgrade 1 shoots whatever the
// damage, upgrade 2 only at 0; a shot changes the sound from 0 to 4.
void sword(uint16_t upgrade1, uint16_t upgrade2, int32_t damage) {
    weapon_mode = weapon_sword;
    sword_upgrade1 = upgrade1;
    sword_upgrade2 = upgrade2;
    slot_damage[0] = damage;
}
// Puts the tool number straight into selected_tool without checking it, so values outside the
// table, such as 12, 99 and 128, can be pressed too.
void tool(uint8_t t) {
    weapon_mode = weapon_item;
    selected_tool = t;
}
// For cases whose calls say enough. It checks nothing itself; the shared checks still limit which
// memory may have changed.
void nothing_else() {}

// The order of the calls shows what a refusal costs. A refused thrust ends the use before anything
// is spent: the bombs stay at 3 and the glove's price is not asked for. With a willing thrust the
// item or the rubies go. Refusals by place, such as a ladder or the rope, come before the price
// test, so 9 rubies on a ladder raise no sign although 9 on the ground do.
const std::vector<UseCase>& use_cases() {
    // Limits are tested from both sides: 10 and 9 rubies for the glove, 5 and 4 for the big jump
    // and the freeze, lantern levels 31 and 32. Rubies are compared unsigned, so 0x8000 pays for
    // the glove and leaves 0x8000 - 10 = 0x7FF6. The lantern level is signed, and -1 counts as
    // below 32. Tool 99 asks for the first item; an answer of 99 ends the press, and any tool
    // found becomes the selected one.
    static const std::vector<UseCase> cases = {
        // The sword.
        {"the sword without upgrade", [] { sword(0, 0, 0); }, {sound(0)}, nothing_else},
        {"upgrade 1, hurt", [] { sword(1, 0, 3); }, {weapon_call(straight_shot_at, {0, 1}), sound(4)}, nothing_else},
        {"upgrade 2 only, unhurt", [] { sword(0, 1, 0); }, {weapon_call(straight_shot_at, {0, 1}), sound(4)},
         nothing_else},
        {"upgrade 2 only, hurt", [] { sword(0, 1, 1); }, {sound(0)}, nothing_else},
        {"on the rope", [] { sword(1, 1, 0); hero_on_rope = 1; }, {}, nothing_else},
        {"a refused thrust", [] { sword(1, 1, 0); slot_hit_power[0] = 0; }, {}, nothing_else},
        {"no press", [] { sword(1, 1, 0); weapon_mode = 0; }, {}, nothing_else},
        {"a press of mode 3", [] { tool(tool_rope); weapon_mode = 3; }, {}, nothing_else},
        // The dispatch.
        {"the empty canteen", [] { tool(12); }, {}, nothing_else},
        {"tool 128", [] { tool(128); }, {}, nothing_else},
        {"no tool and an empty list", [] { tool(99); guest_write32(first_item_answer, 99); },
         {weapon_call(get_first_item_at, {1})}, nothing_else},
        {"no tool, the list's first is the rope",
         [] { tool(99); guest_write32(first_item_answer, tool_rope); guest_write32(rope_answer, 1); },
         {weapon_call(get_first_item_at, {1}), weapon_call(init_rope_at), sound(3)},
         [] { EXPECT_EQ(selected_tool, tool_rope); }},
        // The rope.
        {"the rope taken", [] { tool(tool_rope); guest_write32(rope_answer, 1); }, {weapon_call(init_rope_at), sound(3)},
         [] { EXPECT_EQ(hero_on_rope, 1); }},
        {"the rope not taken", [] { tool(tool_rope); }, {weapon_call(init_rope_at)}, nothing_else},
        {"the rope while riding", [] { tool(tool_rope); hero_sprite_info_19 = 1; }, {}, nothing_else},
        {"the rope while jumping", [] { tool(tool_rope); hero_jumping = 1; }, {}, nothing_else},
        {"the rope while falling", [] { tool(tool_rope); hero_falling = 1; }, {}, nothing_else},
        {"no ropes", [] { tool(tool_rope); item_8 = 0; }, {}, nothing_else},
        // The bombs.
        {"a bomb", [] { tool(tool_bombs); }, {thrust(), used(7), weapon_call(lob_bomb_at), sound(9)},
         [] { EXPECT_EQ(item_7, 2); }},
        {"a second bomb", [] { tool(tool_bombs); bomb_state = 1; }, {}, nothing_else},
        {"a bomb on the rope", [] { tool(tool_bombs); hero_on_rope = 1; }, {}, nothing_else},
        {"no bombs", [] { tool(tool_bombs); item_7 = 0; }, {}, nothing_else},
        {"a bomb, the thrust refused", [] { tool(tool_bombs); guest_write32(thrust_answer, 0); }, {thrust()},
         [] { EXPECT_EQ(item_7, 3); }},
        // The power glove.
        {"the glove with 10 rubies", [] { tool(tool_glove); rubies = 10; }, {thrust(), sound(8), paid(10)},
         [] { EXPECT_EQ(glove_timer, 5u); EXPECT_EQ(rubies, 0); }},
        {"the glove with 9 rubies", [] { tool(tool_glove); rubies = 9; }, {paid(10)},
         [] { EXPECT_EQ(rubies_sign_pending, 1); EXPECT_EQ(glove_timer, 0u); }},
        {"the glove with 9 rubies on a ladder", [] { tool(tool_glove); rubies = 9; hero_on_ladder = 1; }, {},
         nothing_else},
        {"the glove with 9 rubies on a climbable cell", [] { tool(tool_glove); rubies = 9; hero_on_climbable = 1; }, {},
         nothing_else},
        {"the glove with 9 rubies on the rope", [] { tool(tool_glove); rubies = 9; hero_on_rope = 1; }, {},
         nothing_else},
        {"the glove with 0x8000 rubies", [] { tool(tool_glove); rubies = 0x8000; }, {thrust(), sound(8), paid(10)},
         [] { EXPECT_EQ(rubies, 0x7FF6); }},
        {"the glove, the thrust refused", [] { tool(tool_glove); guest_write32(thrust_answer, 0); }, {thrust()},
         [] { EXPECT_EQ(glove_timer, 0u); }},
        // The lamps.
        {"the lamp in a dark room", [] { tool(tool_lamp); dark_room = 1; lantern_level = 31; },
         {thrust(), weapon_call(light_lantern_at), sound(3)}, nothing_else},
        {"the lamp at a negative level", [] { tool(1); dark_room = 1; lantern_level = -1; },
         {thrust(), weapon_call(light_lantern_at), sound(3)}, nothing_else},
        {"the lamp in a light room", [] { tool(tool_lamp); lantern_level = 0; }, {}, nothing_else},
        {"the lamp at level 32", [] { tool(tool_lamp); dark_room = 1; lantern_level = 32; }, {}, nothing_else},
        {"the oil lamp", [] { tool(tool_oil_lamp); dark_room = 1; item_19 = 1; },
         {thrust(), used(19), weapon_call(light_lantern_at), sound(3)}, [] { EXPECT_EQ(item_19, 0); }},
        {"the oil lamp without oil", [] { tool(tool_oil_lamp); dark_room = 1; item_19 = 0; }, {}, nothing_else},
        {"the oil lamp at level 32", [] { tool(tool_oil_lamp); dark_room = 1; item_19 = 1; lantern_level = 32; }, {},
         nothing_else},
        // The water of life.
        {"the water of life, hurt", [] { tool(tool_water); slot_damage[0] = 5; }, {thrust(), sound(3)},
         [] {
             // The bottle is used up without a use_item call, which is why the expected list holds
             // only the thrust and the sound.
             EXPECT_EQ(water_of_life, 0);
             EXPECT_EQ(slot_damage[0], 0);
             // 12 is the empty canteen. A further press with it makes no call, as its own case
             // above shows.
             EXPECT_EQ(selected_tool, 12);
         }},
        {"the water of life, unhurt", [] { tool(tool_water); }, {}, [] { EXPECT_EQ(water_of_life, 1); }},
        // The shooting items and the thrown tool.
        {"the lobbed shot", [] { tool(tool_lobbed); },
         {thrust(), used(tool_lobbed), weapon_call(lob_shot_at, {5, 1}), sound(9)},
         [] { EXPECT_EQ(item_quantity[tool_lobbed], 1); }},
        {"the lobbed shot with none", [] { tool(tool_lobbed); item_quantity[tool_lobbed] = 0; }, {}, nothing_else},
        {"the triple shot", [] { tool(tool_triple); },
         {thrust(), used(tool_triple), weapon_call(triple_shot_at, {6, 1}), sound(9)},
         [] { EXPECT_EQ(item_quantity[tool_triple], 1); }},
        {"the thrown tool", [] { tool(tool_thrown); },
         {weapon_call(projectile_on_field_at, {7}), thrust(), weapon_call(lob_shot_at, {7, 1}), sound(9)},
         [] { EXPECT_EQ(item_quantity[tool_thrown], 2); }},
        {"a second thrown tool", [] { tool(tool_thrown); guest_write32(on_field_answer, 1); },
         {weapon_call(projectile_on_field_at, {7})}, [] { EXPECT_EQ(item_quantity[tool_thrown], 2); }},
        // The big jump.
        {"the big jump", [] { tool(tool_big_jump); rubies = 5; },
         {paid(5), weapon_call(init_big_jump_at), sound(3)}, [] { EXPECT_EQ(rubies, 0); }},
        {"the big jump with 4 rubies", [] { tool(tool_big_jump); rubies = 4; }, {paid(5)},
         [] { EXPECT_EQ(rubies_sign_pending, 1); }},
        {"the big jump on the rope", [] { tool(tool_big_jump); hero_on_rope = 1; }, {}, nothing_else},
        {"the big jump while jumping", [] { tool(tool_big_jump); hero_jumping = 1; }, {}, nothing_else},
        {"the big jump while falling", [] { tool(tool_big_jump); hero_falling = 1; }, {}, nothing_else},
        {"the big jump on a ladder", [] { tool(tool_big_jump); hero_on_ladder = 1; }, {}, nothing_else},
        {"the big jump on a climbable cell", [] { tool(tool_big_jump); hero_on_climbable = 1; }, {}, nothing_else},
        // The enemy freeze.
        {"the freeze with 5 rubies", [] { tool(tool_freeze); rubies = 5; }, {thrust(), sound(3), paid(5)},
         [] { EXPECT_EQ(combat_freeze, 80); EXPECT_EQ(rubies, 0); }},
        {"the freeze while frozen", [] { tool(tool_freeze); combat_freeze = 2; }, {},
         [] { EXPECT_EQ(combat_freeze, 2); }},
        {"the freeze with 4 rubies", [] { tool(tool_freeze); rubies = 4; }, {paid(5)},
         [] { EXPECT_EQ(rubies_sign_pending, 1); }},
        {"the freeze with 4 rubies on the rope", [] { tool(tool_freeze); rubies = 4; hero_on_rope = 1; }, {},
         nothing_else},
    };
    return cases;
}

class WeaponUse : public HeroWeaponTest {
  protected:
    // The replacements are keyed by entry address. logging_only takes the number of arguments to
    // record, which has to agree with the expected list: two for lob_shot_at, none for
    // lob_bomb_at.
    void SetUp() override {
        HeroWeaponTest::SetUp();
        install_doubles({{init_sword_thrust_at, thrust_double},
                         {init_rope_at, rope_double},
                         {init_big_jump_at, logging_only<0>},
                         {get_first_item_at, first_item_double},
                         {use_item_at, use_item_double},
                         {use_rubies_at, use_rubies_double},
                         {light_lantern_at, logging_only<0>},
                         {play_sound_at, sound_double},
                         {projectile_on_field_at, on_field_double},
                         {straight_shot_at, logging_only<2>},
                         {lob_shot_at, logging_only<2>},
                         {triple_shot_at, logging_only<2>},
                         {lob_bomb_at, logging_only<0>}});
        const std::array<int16_t, 12> table = vorn_default_item_use_table();
        // The table is written afresh for each test, so the bad offset that the last test stores
        // does not reach another one.
        for (uint32_t i = 0; i < item_use_entries; i++) write16(item_use_table_at + 2 * i, uint16_t(table[i]));
    }
    // play_sound(n) logged with a second long of 1, so that sound 0 shows.
    static uint32_t sound_double(uint32_t entry) {
        // This has to come first: it appends the record and raises the count on which the address
        // below is based.
        log_weapon_call(entry, 1);
        // The log starts with its count, and the records follow at +4. The newest is number count
        // - 1, and its second argument lies at +8, after the entry and the first argument. With a
        // count of 1 the address is shot_log_at + 12.
        guest_write32(shot_log_at + 4 + (guest_read32(shot_log_at) - 1) * shot_log_record + 8, 1);
        return pop32();
    }
    // Gives a state in which most tools can act. It leaves weapon_mode and selected_tool alone, so
    // each case has to set them through sword or tool after this call; setting them is not enough
    // if the map or the counts are changed first, since those are overwritten here.
    static void base_state() {
        lay_out({"...", ".@.", "###"}, 5);
        // Zeroing the count empties the log; otherwise the calls of the previous case would be
        // compared with this one's list.
        guest_write32(shot_log_at, 0);
        // The stored answers default to a granted thrust, a rope not taken, an empty item list
        // (99) and no thrown tool in the air.
        guest_write32(thrust_answer, 1);
        guest_write32(rope_answer, 0);
        guest_write32(first_item_answer, 99);
        guest_write32(on_field_answer, 0);
        slot_hit_power[0] = 1;
        hero_on_rope = hero_sprite_info_19 = hero_jumping = hero_falling = 0;
        hero_on_ladder = hero_on_climbable = 0;
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 2;
        // This follows the loop so that 3 stands instead of the general 2; the bomb case then
        // expects 2 after one use.
        item_7 = 3;
        item_8 = 2;
        water_of_life = 1;
        // 20 covers the highest price in the table, 10, so a case that sets no rubies is not
        // refused for the price.
        rubies = 20;
        sword_upgrade1 = sword_upgrade2 = 0;
        slot_damage[0] = 0;
        dark_room = 0;
        lantern_level = 0;
        combat_freeze = 0;
        glove_timer = 0;
        bomb_state = 0;
        rubies_sign_pending = 0;
    }
    // The ranges cover every case together, so a write to an item the case did not use is caught
    // by its check function, not here. The 52 bytes are 26 counts of two bytes each.
    static std::vector<std::pair<uint32_t, uint32_t>> use_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = log_writes();
        for (auto r : {bytes_of(weapon_mode), bytes_of(glove_timer), bytes_of(selected_tool)}) allowed.push_back(r);
        for (auto r : {bytes_of(combat_freeze), bytes_of(rubies_sign_pending), bytes_of(hero_on_rope)})
            allowed.push_back(r);
        allowed.push_back(entry_of(slot_hit_power, 0));
        allowed.push_back(entry_of(slot_damage, 0));
        allowed.push_back({item_quantity.address(), item_quantity.address() + 52});
        allowed.push_back({hero_block_info.address(), hero_block_info.address() + 31});
        return allowed;
    }
};

TEST_F(WeaponUse, EachPressMakesItsCallsInOrderAndEndsCleared) {
    for (const UseCase& k : use_cases()) {
        SCOPED_TRACE(k.what);
        base_state();
        // The order matters: base_state resets the rubies, flags and answers that set is about to
        // change.
        k.set();
        LibCall c = call(init_weapon_at, {});
        EXPECT_EQ(weapon_calls(), k.calls);
        EXPECT_EQ(D0, 0u);
        // The press and the hit power are cleared on every path, including refusals, an unknown
        // tool and a press of mode 3. A path that returned early without this would leave the
        // press standing for the next call.
        EXPECT_EQ(weapon_mode, 0u);
        EXPECT_EQ(slot_hit_power[0], 0);
        k.check();
        expect_kept(c);
        expect_only(c, use_writes());
    }
}

// These cells refuse the jump before its price is looked at: no use_rubies call appears, no sign
// is raised and the 20 rubies stay, unlike the case with 4 rubies.
TEST_F(WeaponUse, TheBigJumpIsRefusedWithoutASignOnSlopesHazardsAndFreeCells) {
    for (uint8_t cell : {37, 86, 82, 0}) {
        SCOPED_TRACE(int(cell));
        base_state();
        // base_state has already laid out the map with the hero on cell 5, where the jump is
        // allowed; this second layout puts the refusing cell under him.
        lay_out({"...", ".@.", "###"}, cell);
        tool(tool_big_jump);
        call(init_weapon_at, {});
        EXPECT_TRUE(weapon_calls().empty());
        EXPECT_EQ(rubies_sign_pending, 0);
        EXPECT_EQ(rubies, 20);
    }
}

TEST_F(WeaponUse, EveryItemNumberReachesTheBlockThatTheModuleTableNames) {
    const std::array<int16_t, 12> table = vorn_default_item_use_table();
    const uint32_t blocks[] = {use_rope_at,          use_bombs_at,       use_power_glove_at, use_lamp_at,
                               use_oil_lamp_at,      use_water_of_life_at, use_lobbed_shot_at, use_triple_shot_at,
                               use_big_jump_at,      use_freeze_at,      use_thrown_tool_at};
    // The computed jump can only land on a declared label. An address that is not one ends in the
    // report tested at the end.
    for (uint32_t b : blocks) EXPECT_TRUE(label_declared(init_weapon_labels, b)) << std::hex << b;
    for (uint32_t i = 0; i < 12; i++) {
        // The offset is widened with its sign before the unsigned addition, so a negative entry
        // wraps round to an address below item_use_base.
        const uint32_t target = item_use_base + uint32_t(int32_t(table[i]));
        EXPECT_NE(std::find(std::begin(blocks), std::end(blocks), target), std::end(blocks)) << i;
    }
    const VornManifestRow* row = vorn_manifest_row("item_use_table");
    ASSERT_NE(row, nullptr);
    // The manifest must describe the same table that the fixture fills: its address and its width
    // of two bytes per entry. Otherwise the cases above would run on a table the module does not
    // hold.
    EXPECT_EQ(row->kind, vorn_image_address);
    EXPECT_EQ(row->where, int64_t(item_use_table_at));
    EXPECT_EQ(row->width, 2 * item_use_entries);
    std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    const uint32_t at = item_use_table_at - vorn_module_address;
    // Twelve entries of two bytes are read from here, so the module has to reach past at + 24
    // before the loop indexes it.
    ASSERT_GT(m.size(), at + 24);
    // Entries are big-endian. The bytes FF FE join to 0xFFFE, and the cast through int16_t gives
    // -2, not 65534, which is what the signed table is compared with.
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1])), table[i]);
}

TEST_F(WeaponUse, AShotEndingAsAMissAtAWallStillUsesTheItemAndPlaysItsSound) {
    // This set leaves out lob_shot_at and triple_shot_at, so their real code runs and only the
    // projectile and the miss at its end are logged.
    install_doubles({{init_sword_thrust_at, thrust_double},
                     {use_item_at, use_item_double},
                     {play_sound_at, sound_double},
                     {init_projectile_at, logging_only<11>},
                     {init_miss_at, logging_only<2>}});
    for (bool triple : {false, true}) {
        SCOPED_TRACE(triple ? "triple shot" : "lobbed shot");
        base_state();
        // The hero faces right; his launch row is the one of his feet: a
        // wall in the walk's first cell.
        hero_facing = facing_right;
        hero_sprite_info_17 = 0;
        // Adding pf_x and pf_y turns the drawn position into map coordinates, which set_cell
        // needs. The expected miss subtracts them again.
        const int32_t hx = int32_t(slot_x[0]) + pf_x, row = int32_t(slot_y[0]) + pf_y + 8;
        set_cell(hx + 4, row, 57);
        tool(triple ? tool_triple : tool_lobbed);
        LibCall c = call(init_weapon_at, {});
        // The wall is in column hx + 4 and the miss is shown one column before it, at hx + 3. The
        // triple shot also gives a single miss here, and no projectile is started.
        EXPECT_EQ(weapon_calls(), (Calls{thrust(), used(selected_tool),
                                         weapon_call(init_miss_at, {hx + 3 - pf_x, row - pf_y}), sound(9)}));
        // Both counts start at 2. The item is spent before the shot is tried, so hitting the wall
        // at once does not give it back.
        EXPECT_EQ(item_quantity[selected_tool], 1);
        expect_kept(c);
        expect_only(c, use_writes());
    }
}

TEST_F(WeaponUse, AnOffsetOutsideTheServedBlocksIsTheRunLoopsReport) {
    base_state();
    tool(tool_rope);
    // The target is item_use_base plus the entry: 0x10a902 + 30 = 0x10a920. It is not the start of
    // a block, so the dispatch has no label to continue at.
    write16(item_use_table_at + 2 * tool_rope, 30);   // 0x10a920: inside the rope block
    const std::string message = fatal_message_of([] { run_once(init_weapon_at); });
    // The report has to name the address itself, which is what points to the bad table entry.
    EXPECT_NE(message.find("10a920"), std::string::npos) << message;
    // The stop comes before any routine is called, so neither the rope nor a sound is logged.
    EXPECT_TRUE(weapon_calls().empty());
}

}  // namespace
