// The enemy combat pass: the freeze counter, the after-death settlement,
// the kind dispatch through the module table, and every kind handler driven
// through check_enemy_combat with one live slot (recording doubles for the
// routines of the enemies, projectiles and items).
#include <gtest/gtest.h>

#include "tests/game/combat/combat_support.h"

namespace {

namespace cd = combat_definition;

// Fixture for the tests that call the whole pass with one live slot. The routines of the other
// subsystems are logging doubles, so a test reads what a handler asked for from the call log, and
// what it changed from the slot arrays and the definition's words. CombatTest leaves every slot
// dead and the playfield origin at (0, 0), so view and playfield coordinates agree until a test
// sets pf_x.
class EnemyPass : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The doubles go in after the base set-up and before any pass. They log a call without
        // doing its work: a logged move_1_block moves nothing, and a logged macro starts no
        // animation.
        serve_others();
        // A known seed keeps the random choices repeatable; a test that depends on the drawn
        // number sets its own.
        random_seed = 1000;
    }
    // A combat box of mode 1 reaching 20 cells around the box origin.
    static void wide_box(uint32_t slot, uint32_t offset = cd::combat_box) { box(slot, offset, {-20, -20, 20, 20}); }
    // The mode is one byte in the definition, while the edges that box() writes are 16-bit words.
    // A box needs both set: the mode says how its edges are read.
    static void set_mode(uint32_t slot, uint32_t offset, uint8_t mode) { write8(def(slot) + offset, mode); }
    static std::vector<LoggedCall> macros() { return calls_to(set_alternate_macro_at); }
    // Copies the first n logged arguments, so that a whole argument list can be compared at once.
    // n must not exceed the arguments that a LoggedCall holds.
    static std::vector<uint32_t> args_of(const LoggedCall& c, int n) { return {c.args, c.args + n}; }
};

// ---- the frame ----------------------------------------------------------------------

TEST_F(EnemyPass, TheFreezeCountsDownOncePerPassAndTheHandlersStillRun) {
    // Starting from 3, the counter reads 2, 1, 0 after the first three passes and stays at 0 in
    // the fourth instead of wrapping.
    combat_freeze = 3;
    enemy(4, striker_kind, 100, 40);
    word(4, 110, 7);
    for (int pass_number = 1; pass_number <= 4; pass_number++) {
        // Cleared before each pass, so a 7 found afterwards was reloaded from offset 110 by that
        // very pass. This shows that the striker's handler ran while the freeze was still counting
        // as well as after it.
        word(4, cd::timer, 0);
        LibCall c = pass();
        expect_kept(c);
        EXPECT_EQ(int(combat_freeze), pass_number < 3 ? 3 - pass_number : 0);
        EXPECT_EQ(word_at(4, cd::timer), 7) << "the striker outside its box reloads its timer";
    }
}

// A dead slot with its killed mark set is settled in one pass. The drop kind and the fate byte are
// judged independently: a nonzero drop leaves an item, fate 3 restarts the sprite, fates 1 and 2
// mark the experience, and fate 0 does neither.
TEST_F(EnemyPass, TheAfterDeathSettlementGivesTheItemThenTheRestartOrTheExperience) {
    struct Case {
        uint8_t drop, fate;
        bool item, restart, experience;
    };
    // Columns are drop, fate, then whether an item, a restart and an experience mark are expected.
    // {9, 3} and {4, 2} check that leaving an item does not suppress the second step.
    const Case cases[] = {{0, 0, false, false, false}, {5, 0, true, false, false}, {0, 3, false, true, false},
                          {9, 3, true, true, false},   {0, 1, false, false, true}, {4, 2, true, false, true}};
    constexpr uint32_t s = 8;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "drop " << int(k.drop) << " fate " << int(k.fate));
        clear_call_log();
        write8(def(s) + cd::drop_kind, k.drop);
        write8(def(s) + sprite_definition::once_only, k.fate);
        write8(def(s) + sprite_definition::experience, 201);
        // Written again for each case along with the death marks, because the pass before it has
        // already consumed slot_killed_quiet.
        write8(si(s) + sprite_info::lives_left, 0);
        slot_x[s] = 33;
        slot_y[s] = 44;
        slot_alive[s] = 0;
        slot_killed_quiet[s] = 1;
        LibCall c = pass();
        // The mark is cleared by the settlement, so a later pass does not give the item or the
        // experience a second time.
        EXPECT_EQ(int(slot_killed_quiet[s]), 0);
        ASSERT_EQ(calls_to(leave_item_at).size(), k.item ? 1u : 0u);
        if (k.item) {
            EXPECT_EQ(calls_to(leave_item_at)[0].args[0], k.drop);
            EXPECT_EQ(calls_to(leave_item_at)[0].args[1], 33u);
            EXPECT_EQ(calls_to(leave_item_at)[0].args[2], 44u);
        }
        EXPECT_EQ(calls_to(reinit_sprite_at).size(), k.restart ? 1u : 0u);
        ASSERT_EQ(calls_to(mark_experience_at).size(), k.experience ? 1u : 0u);
        if (k.experience) {
            EXPECT_EQ(calls_to(mark_experience_at)[0].args[0], 201u);
        }
        // The killed mark and the slot's combat state are the permitted changes besides the log;
        // the definition and the position must survive the settlement.
        EXPECT_EQ(changed_outside(c, {entry_of(slot_killed_quiet, s), entry_of(combat_state, s),
                                      {call_log_at, call_log_end}}),
                  std::vector<uint32_t>{});
    }
}

// Kinds 0, 8 and 200 have no entry in the seven-entry table, and kind 7 has one that leads
// straight to the end of the slot. In all four cases the life test, which belongs to the handlers,
// is not reached, so even 1000 points of damage leave the enemy alive.
TEST_F(EnemyPass, AKindOutsideTheTableMakesNoLifeTestAndTheNoReactionKindNeither) {
    for (uint8_t kind : {uint8_t(0), no_kind, uint8_t(8), uint8_t(200)}) {
        SCOPED_TRACE(int(kind));
        enemy(3, kind, 100, 40);
        slot_damage[3] = 1000;
        LibCall c = pass();
        EXPECT_EQ(slot_alive[3], 1u);
        EXPECT_TRUE(logged_calls().empty());
        // No exempt range is passed, not even the call log, so the pass must leave no trace at
        // all.
        EXPECT_EQ(changed_outside(c), std::vector<uint32_t>{});
    }
}

TEST_F(EnemyPass, AKindTableEntryNamingNoBlockIsTheNextGuestAddress) {
    // Replaces the first table entry, which kind 1 selects because the table is indexed by kind -
    // 1. The stored word is the target minus combat_kind_base, cut to 16 bits.
    put_offset_table(combat_kind_table_at, combat_kind_base, {0x105ff0});
    enemy(1, 1, 100, 40);
    // The routine is entered directly here instead of through pass(), so the test must push the
    // return address itself. The value of interest is the returned next guest address, which the
    // dispatch hands back when no block of the routine bears the target.
    push32(harness_sentinel());
    uint32_t next = check_enemy_combat(check_enemy_combat_at);
    EXPECT_EQ(next, 0x105ff0u);
}

// Checks each table three ways: the manifest row gives the same address and a width of two bytes
// per entry, the module's bytes decode to the expected targets, and each target is a declared
// label. The order of the targets matters, since kinds and states index these tables.
TEST_F(EnemyPass, TheModuleTablesNameTheHandlerBlocks) {
    struct Table {
        const char* name;
        uint32_t at, base;
        std::vector<uint32_t> targets;
    };
    const Table tables[] = {
        {"abs_x_table", abs_x_table_at, abs_x_base,
         {abs_x_absolute_at, abs_x_plain_at, abs_x_unless_right_at, abs_x_unless_left_at}},
        {"combat_kind_table", combat_kind_table_at, combat_kind_base,
         {melee_at, shooter_at, ambusher_at, striker_at, quiet_kill_at, flash_kill_at, end_of_combat_slot_at}},
        {"shooter_state_table", shooter_state_table_at, shooter_state_base,
         {end_of_combat_slot_at, shooter_alert_at, shooter_firing_at, shooter_reloading_at, shooter_resting_at}},
        {"ambusher_state_table", ambusher_state_table_at, ambusher_state_base,
         {ambusher_start_at, ambusher_waiting_at, ambusher_approach_at, ambusher_attack_at, ambusher_retreat_at}},
    };
    std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const VornManifestRow* row = vorn_manifest_row(t.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, vorn_image_address);
        EXPECT_EQ(row->where, int64_t(t.at));
        EXPECT_EQ(row->width, 2 * t.targets.size());
        // The image starts at vorn_module_address, so a guest address becomes an index into the
        // byte vector by subtracting it.
        const uint32_t at = t.at - vorn_module_address;
        // Must stop the test when it fails, because the loop below indexes the vector without a
        // bounds check.
        ASSERT_GT(m.size(), at + 2 * t.targets.size());
        for (size_t i = 0; i < t.targets.size(); i++) {
            // Entries are big-endian and signed: the high byte comes first, and the int16_t cast
            // lets a target lie below its base. Stored bytes FF FE, for example, give -2, and
            // adding that as uint32_t wraps to base - 2.
            int16_t offset = int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1]));
            EXPECT_EQ(t.base + uint32_t(int32_t(offset)), t.targets[i]) << i;
            // A target may belong to either routine, since abs_x_table leads into get_abs_x and
            // the other three lead into check_enemy_combat. An undeclared target could not be
            // entered as a block by the dispatch.
            bool declared = label_declared(check_enemy_combat_labels, t.targets[i]) ||
                            label_declared(get_abs_x_labels, t.targets[i]);
            EXPECT_TRUE(declared) << std::hex << t.targets[i];
        }
    }
}

// ---- quiet and flash kills -----------------------------------------------------------

TEST_F(EnemyPass, TheQuietKillDiesOnePointAboveItsThreshold) {
    enemy(6, quiet_kind, 100, 40);
    // The threshold is the damage the enemy can still bear: with 5 it lives at damage 5 and dies
    // at 6, so the comparison is strictly greater.
    word(6, 108, 5);
    slot_damage[6] = 5;
    pass();
    EXPECT_EQ(slot_alive[6], 1u);
    slot_damage[6] = 6;
    pass();
    EXPECT_EQ(slot_alive[6], 0u);
    // This death sets the quiet mark and not the flash mark. The quiet mark is the one the
    // after-death settlement consumes in a later pass.
    EXPECT_EQ(int(slot_killed_quiet[6]), 1);
    EXPECT_EQ(int(slot_killed_flash[6]), 0);
}

// The word at offset 110 chooses how the saved cells are put back: 0 gives one block restore, 1
// gives two vertical ones. The experience is marked in the same pass as the death for fate 1, but
// not for fate 3.
TEST_F(EnemyPass, TheFlashKillMarksItsExperienceAndGivesBackTheSavedCells) {
    constexpr uint32_t s = 5;
    struct Case {
        int16_t cells;
        uint8_t fate;
    };
    for (const Case& k : {Case{0, 1}, Case{1, 3}}) {
        SCOPED_TRACE(k.cells);
        clear_call_log();
        enemy(s, flash_kind, 100, 40);   // map (108, 54)
        word(s, 108, 2);
        word(s, 110, k.cells);
        write8(def(s) + sprite_definition::once_only, k.fate);
        write8(def(s) + sprite_definition::experience, 160);
        slot_damage[s] = 3;
        pass();
        EXPECT_EQ(slot_alive[s], 0u);
        EXPECT_EQ(int(slot_killed_flash[s]), 1);
        EXPECT_EQ(calls_to(mark_experience_at).size(), k.fate == 1 ? 1u : 0u);
        if (k.cells == 0) {
            ASSERT_EQ(calls_to(restore_sprite_blocks_at).size(), 1u);
            LoggedCall r = calls_to(restore_sprite_blocks_at)[0];
            // The block starts at map (108 - 9, 54 - 1) = (99, 53). The buffer offset 90 goes with
            // slot 5 and equals 5 * 18, so changing s means changing it too.
            EXPECT_EQ(std::vector<uint32_t>(r.args, r.args + 4), (std::vector<uint32_t>{99, 53, 18, riding_at + 90}));
        } else {
            // The two strips lie two cells to either side of map x 108, at 106 and 110, and start
            // 13 rows above map y 54, at 41. The second strip's saved cells begin 378 bytes after
            // the first's.
            std::vector<LoggedCall> v = calls_to(restore_vert_blocks_at);
            ASSERT_EQ(v.size(), 2u);
            EXPECT_EQ(std::vector<uint32_t>(v[0].args, v[0].args + 4), (std::vector<uint32_t>{106, 41, 14, riding_at + 90}));
            EXPECT_EQ(std::vector<uint32_t>(v[1].args, v[1].args + 4),
                      (std::vector<uint32_t>{110, 41, 14, riding_at + 378 + 90}));
        }
    }
}

// ---- striker ------------------------------------------------------------------------

TEST_F(EnemyPass, TheStrikerStrikesAfterTheFirstDelayAndThenAtItsInterval) {
    // Besides the timing, this test follows each definition word to its use: byte 109 is the hit
    // power, 116 the macro number, 120 and 118 the macro's third and fifth arguments, and 122 the
    // size of the knockback.
    constexpr uint32_t s = 7;
    enemy(s, striker_kind, 100, 40, facing_left);
    set_mode(s, cd::box_mode, 1);
    wide_box(s);
    word(s, 110, 3);
    word(s, 112, 10);
    write8(def(s) + 109, 2);
    word(s, 114, 50);
    word(s, 116, 12);
    word(s, 118, 4);
    word(s, 120, 1);
    word(s, 122, 4);
    // One pass with the hero outside the box loads the timer with the first delay, 3. The frame
    // count below starts from that state.
    hero_point_at(0, 0);
    pass();
    EXPECT_EQ(word_at(s, cd::timer), 3);
    hero_point_at(110, 50);
    std::vector<int> strikes;
    for (int frame = 1; frame <= 15; frame++) {
        clear_call_log();
        LibCall c = pass();
        expect_kept(c);
        // A frame may change the timer, the hit power and the knockback of this slot, and nothing
        // else. The combat state is not exempt, so the striker's whole rhythm has to live in its
        // timer.
        EXPECT_EQ(changed_outside(c, {{def(s) + cd::timer, def(s) + cd::timer + 2}, entry_of(slot_hit_power, s),
                                      entry_of(slot_knockback, s), {call_log_at, call_log_end}}),
                  std::vector<uint32_t>{});
        if (!macros().empty()) {
            strikes.push_back(frame);
            LoggedCall m = macros()[0];
            EXPECT_EQ(std::vector<uint32_t>(m.args, m.args + 5), (std::vector<uint32_t>{s, 12, 1, facing_left, 4}));
            EXPECT_EQ(calls_to(do_alternate_macro_at).size(), 1u);
            EXPECT_EQ(int(slot_hit_power[s]), 2);
            // The sign follows the facing: -4 for an enemy facing left, and +4 in the next test,
            // where it faces right.
            EXPECT_EQ(int32_t(slot_knockback[s]), -4);
            // No collision pass runs in this test, so the power is spent by hand. Otherwise the
            // check at the next strike could pass on the old value.
            slot_hit_power[s] = 0;   // spent by the collision pass
        }
    }
    // With the delay at 3, frames 1 to 3 count it down to 0 and frame 4 strikes and loads 10.
    // Frames 5 to 14 count that down and frame 15 strikes, so an interval of 10 puts strikes 11
    // frames apart.
    EXPECT_EQ(strikes, (std::vector<int>{4, 15}));
    // Once the hero is outside the box again, an unspent hit power must be dropped and the timer
    // must return to the first delay, so that his next entry gets the full 3 frames of warning.
    slot_hit_power[s] = 2;
    hero_point_at(0, 0);
    pass();
    EXPECT_EQ(int(slot_hit_power[s]), 0);
    EXPECT_EQ(word_at(s, cd::timer), 3);
}

TEST_F(EnemyPass, TheStrikerWaitsForARunningAnimationAndDiesAboveItsThreshold) {
    constexpr uint32_t s = 2;
    enemy(s, striker_kind, 100, 40, facing_right);
    set_mode(s, cd::box_mode, 1);
    wide_box(s);
    word(s, 114, 9);
    word(s, 122, 4);
    hero_point_at(110, 50);
    // A running alternate animation holds the strike back, although the hero is in the box. Once
    // the flag is cleared, the very next pass strikes.
    write8(si(s) + sprite_info::alt_running, 1);
    pass();
    EXPECT_TRUE(macros().empty());
    write8(si(s) + sprite_info::alt_running, 0);
    pass();
    EXPECT_EQ(macros().size(), 1u);
    EXPECT_EQ(int32_t(slot_knockback[s]), 4);
    // Threshold 9 is exceeded by 10. The striker's death sets the flash mark, unlike that of the
    // quiet kind.
    slot_damage[s] = 10;
    pass();
    EXPECT_EQ(slot_alive[s], 0u);
    EXPECT_EQ(int(slot_killed_flash[s]), 1);
}

// ---- shooter ------------------------------------------------------------------------

class Shooter : public EnemyPass {
  protected:
    // Hides nothing from the base class, which has no slot of its own; the handler fixtures each
    // fix one slot so that their tests can write s.
    static constexpr uint32_t s = 3;
    void SetUp() override {
        EnemyPass::SetUp();
        enemy(s, shooter_kind, 100, 40, facing_right);
        set_mode(s, cd::box_mode, 1);
        // Wide enough that the hero stays inside wherever shot() puts him, so leaving the box
        // cannot end a volley by accident.
        box(s, cd::combat_box, {-1000, -1000, 1000, 1000});
        word(s, 132, 100);
        // The projectile type is derived from this number: 4 + 1 = 5, which shot() checks.
        slot_graphics[s] = 4;
        word(s, 110, 2);
        word(s, 122, 30);
        word(s, 124, 2);
    }
    // One shot in state 2: dx and dy, or nothing.
    std::vector<int32_t> shot(int32_t mode, int32_t speed, int32_t gravity, int32_t dx8, int32_t dy8, uint32_t facing) {
        // Log and state are reset on each call, so shot() can be repeated within a test. State 2
        // is the firing entry of the state table, so a single pass takes the shot without the
        // alert before it.
        clear_call_log();
        combat_state[s] = 2;
        word(s, cd::facing, int32_t(facing));
        word(s, 118, mode);
        word(s, 116, speed);
        word(s, 120, gravity);
        // The start point is (100, 40); the aim point the hero's cell + (5, 6).
        slot_x[0] = 100 + dx8 / 8 - 5;
        // dx8 and dy8 are eighths of a cell and should be multiples of 8, because the division
        // truncates. With dx8 = 40 the aim point is x 105, so the hero's cell is 105 - 5 = 100.
        // pf_x and pf_y are 0 here, so no view offset is needed.
        slot_y[0] = 40 + dy8 / 8 - 6;
        pass();
        std::vector<LoggedCall> p = calls_to(init_projectile_at);
        // An empty result means that no projectile was started, which lets a caller compare
        // against an empty vector.
        if (p.empty()) return {};
        EXPECT_EQ(p[0].args[0], 5u) << "projectile type slot_graphics + 1";
        EXPECT_EQ(p[0].args[5], uint32_t(gravity));
        EXPECT_EQ(p[0].args[6], 1u);
        // Returns start x, start y, dx and dy. They are cast to signed because the log holds
        // unsigned words, and a leftward dx of -6 would otherwise compare as a huge number.
        return {int32_t(p[0].args[1]), int32_t(p[0].args[2]), int32_t(p[0].args[3]), int32_t(p[0].args[4])};
    }
};

// Small modes are fixed shots whose vertical speed is the negated mode: 3 gives dy -3 and -4 gives
// dy 4, with dx the plain speed. Modes 998 to 1000 aim at the hero. In both groups the sign of dx
// follows the facing, and a shot to the left starts 10 cells further right, at 110.
TEST_F(Shooter, AimedAndFixedShots) {
    struct Case {
        int32_t mode, speed, gravity, dx8, dy8;
        uint32_t facing;
        std::vector<int32_t> expected;   // start x, start y, dx, dy
    };
    const std::vector<Case> cases = {
        {3, 6, 0, 40, 0, facing_right, {100, 40, 6, -3}},      {3, 6, 0, 40, 0, facing_left, {110, 40, -6, -3}},
        {-4, 6, 0, 40, 0, facing_right, {100, 40, 6, 4}},      {1000, 8, 2, 40, 0, facing_right, {100, 40, 8, -6}},
        {1000, 8, 2, 40, 0, facing_left, {110, 40, -8, -6}},   {999, 8, 0, 0, 16, facing_right, {100, 40, 8, 8}},
        {998, 8, 0, 0, 16, facing_right, {100, 40, 4, 8}},     {998, 8, 0, 0, -24, facing_right, {100, 40, 2, -8}},
        {1000, 8, 2, 0, 16, facing_right, {100, 40, 8, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " dx8 " << k.dx8 << " dy8 " << k.dy8 << " facing "
                                          << k.facing);
        // Facing left the start is slot_x + 10 - m, with m = 0 here: aim from there.
        int32_t dx8 = k.facing == facing_left && k.mode >= 998 ? k.dx8 + 80 : k.dx8;
        // For the aimed shot to the left, dx8 becomes 40 + 80 = 120, which puts the aim point at
        // 100 + 15 = 115. That is 5 cells from the start at 110, the same distance as in the
        // rightward case, so both expect dy -6.
        EXPECT_EQ(shot(k.mode, k.speed, k.gravity, dx8, k.dy8, k.facing), k.expected);
        EXPECT_EQ(int(combat_state[s]), 3);
    }
}

TEST_F(Shooter, AnAimedShotWithoutSpeedFiresNothingAndFallsBackToIdle) {
    // Speeds of zero and below are refused before anything is started: no projectile, no fire
    // macro, and the state returns to 0 instead of going on to 3.
    for (int32_t speed : {0, -2}) {
        EXPECT_EQ(shot(999, speed, 0, 40, 0, facing_right), std::vector<int32_t>{});
        EXPECT_EQ(int(combat_state[s]), 0);
        EXPECT_TRUE(macros().empty());
    }
}

// Walks the whole state cycle in nine passes. The words at 128 and 130 are the delay between shots
// and the rest, and those at 134, 136 and 138 are the macros for aiming, firing and resting.
TEST_F(Shooter, AVolleyAlertAimShotReloadAndRest) {
    word(s, 118, 3);
    word(s, 116, 6);
    word(s, 126, 0);   // alert delay 0: the aim starts in the frame the hero enters
    word(s, 128, 1);
    word(s, 130, 2);
    word(s, 134, 21);
    word(s, 136, 22);
    word(s, 138, 23);
    slot_x[0] = 50;   // the hero left of the enemy
    std::vector<std::pair<int, int>> trace;   // (state after the frame, macro started or 0)
    for (int frame = 1; frame <= 9; frame++) {
        clear_call_log();
        pass();
        int macro = macros().empty() ? 0 : int(macros()[0].args[1]);
        // Adding 100 packs two facts into one number: 122 means a projectile was started together
        // with macro 22. This works as long as the macro numbers stay below 100.
        if (!calls_to(init_projectile_at).empty()) macro += 100;
        trace.push_back({int(combat_state[s]), macro});
    }
    // Alert and aim; shot and fire macro; delay; aim; shot (volley done); rest 2; aim again.
    const std::vector<std::pair<int, int>> expected = {{2, 21}, {3, 122}, {3, 0}, {2, 21}, {3, 122},
                                                       {4, 23}, {4, 0},   {4, 0}, {2, 21}};
    // A delay of n holds its state for n further passes: 1 keeps state 3 through frame 3, and 2
    // keeps state 4 through frames 7 and 8. After the volley's second shot the delay is skipped,
    // so frame 6 goes straight to the rest.
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(word_at(s, cd::facing), int32_t(facing_left));
}

TEST_F(Shooter, KeepDistanceModeGivesUpWhenTheHeroComesNear) {
    word(s, 118, 999);
    word(s, 112, 12);   // near: |d| < 7
    combat_state[s] = 4;
    // A rest of 5 cannot run out within the two passes, so a change of state must come from the
    // distance.
    word(s, cd::timer_2, 5);
    write8(si(s) + sprite_info::alt_running, 1);
    slot_x[0] = 100 + 7;   // d = 7: not near
    pass();
    EXPECT_EQ(int(combat_state[s]), 4);
    slot_x[0] = 100 + 6;
    pass();
    EXPECT_EQ(int(combat_state[s]), 0);
    // The log is not cleared between the passes, so a count of one also shows that the pass at
    // distance 7 left the running animation alone.
    EXPECT_EQ(calls_to(end_alternate_macro_at).size(), 1u);
}

// ---- melee --------------------------------------------------------------------------

class Melee : public EnemyPass {
  protected:
    static constexpr uint32_t s = 9;
    void SetUp() override {
        EnemyPass::SetUp();
        enemy(s, melee_kind, 100, 40, facing_right);
        set_mode(s, cd::box_mode, 1);
        // The two x edges differ in size so that a mirrored box, or a wrong choice of edge, shows
        // in the walker's target. The box origin is (slot_x + 9, slot_y + 7) = (109, 47), so the
        // box spans x 94 to 134.
        box(s, cd::combat_box, {-15, -20, 25, 20});
        // Mode 2 turns the attack box with the facing, while mode 1 leaves the combat box as
        // written. Facing right it covers x 109 to 115, facing left 103 to 109.
        set_mode(s, cd::attack_mode, 2);
        box(s, cd::attack_box, {0, -5, 6, 5});
        word(s, 114, 100);
        write8(def(s) + 109, 3);
        word(s, 112, 4);
        word(s, 116, 31);
        word(s, 118, 2);
        word(s, 120, 1);
        word(s, 122, 3);
        // The bounds of the walk range, 20 and 30, from which a target is picked when the enemy
        // gives up.
        write16(si(s) + sprite_info::type_fields, 20);
        write16(si(s) + sprite_info::type_fields + 2, 30);
    }
};

TEST_F(Melee, GivingUpPicksARandomTargetInTheWalkRange) {
    combat_state[s] = 1;
    write8(si(s) + sprite_info::alt_running, 1);
    hero_point_at(0, 0);
    // The double for randomize leaves the seed as set here. The range spans 30 - 20 = 10, and 1007
    // % 10 = 7, so the target is 20 + 7 = 27.
    random_seed = 1007;
    pass();
    ASSERT_EQ(calls_to(set_walker_at).size(), 1u);
    EXPECT_EQ(calls_to(set_walker_at)[0].args[1], 27u);
    EXPECT_EQ(calls_to(randomize_at).size(), 1u);
    EXPECT_EQ(calls_to(end_alternate_macro_at).size(), 1u);
    EXPECT_EQ(int(combat_state[s]), 0);
}

// With both bounds at 20 the span is zero, and a remainder by zero must not be taken. The enemy
// walks to the lower bound and the slot's walk_range_logged flag is set; the give-up itself still
// completes and returns the state to 0.
TEST_F(Melee, AWalkRangeWithEqualBoundsTargetsTheLowerBound) {
    combat_state[s] = 2;
    write16(si(s) + sprite_info::type_fields + 2, 20);
    hero_point_at(0, 0);
    pass();
    ASSERT_EQ(calls_to(set_walker_at).size(), 1u);
    EXPECT_EQ(calls_to(set_walker_at)[0].args[1], 20u);
    EXPECT_TRUE(walk_range_logged[s]);
    EXPECT_EQ(int(combat_state[s]), 0);
}

TEST_F(Melee, AnAirborneHeroOutsideTheBoxKeepsTheAttackGoing) {
    combat_state[s] = 1;
    word(s, cd::timer, 3);
    hero_point_at(0, 0);
    // The hero is outside the box, as in the two tests before, but while he jumps this does not
    // count as leaving. The alert goes on counting, 3 to 2, and no walk target is set.
    hero_jumping = 1;
    pass();
    EXPECT_EQ(int(combat_state[s]), 1);
    EXPECT_EQ(word_at(s, cd::timer), 2);
    EXPECT_TRUE(calls_to(set_walker_at).empty());
}

TEST_F(Melee, TheAlertEndsTurningToTheHeroAndWalkingToTheBoxEdgeOnHisSide) {
    hero_point_at(95, 45);   // left of the enemy: facing 6, target x0 mirrored? mode 1 is never mirrored
    word(s, 110, 1);
    // The entry pass both loads the alert delay of 1 and counts it down, so the timer already
    // reads 0. The second pass then finds it spent and starts the approach.
    pass();
    EXPECT_EQ(int(combat_state[s]), 1);
    EXPECT_EQ(word_at(s, cd::timer), 0) << "the alert frame counts one";
    EXPECT_TRUE(calls_to(set_walker_at).empty());
    pass();
    EXPECT_EQ(int(combat_state[s]), 2);
    EXPECT_EQ(word_at(s, cd::facing), int32_t(facing_left));
    ASSERT_EQ(calls_to(set_walker_at).size(), 1u);
    // The hero is to the left, so the left edge is the target: 100 + 9 - 15 = 94.
    EXPECT_EQ(calls_to(set_walker_at)[0].args[1], 100u + 9 - 15) << "get_abs_x(1, x0, slot_x, 6)";
}

TEST_F(Melee, AStrikeArmsHitPowerAndKnockbackAgainstTheFacing) {
    combat_state[s] = 2;
    // The hero's point is 5 cells left of the origin x 109. It lies in the attack box only because
    // that box is turned to -6 to 0 once the enemy faces him.
    hero_point_at(104, 47);   // left: facing 6, the attack box mirrored to -6..0
    LibCall c = pass();
    // The combat state is not among the exempt ranges: a strike leaves it at 2, and the timer, now
    // 4, makes the next passes back off.
    EXPECT_EQ(changed_outside(c, {{def(s) + cd::facing, def(s) + cd::facing + 2},
                                  {def(s) + cd::timer, def(s) + cd::timer + 2},
                                  entry_of(slot_hit_power, s),
                                  entry_of(slot_knockback, s),
                                  {call_log_at, call_log_end}}),
              std::vector<uint32_t>{});
    EXPECT_EQ(word_at(s, cd::facing), int32_t(facing_left));
    EXPECT_EQ(int(slot_hit_power[s]), 3);
    EXPECT_EQ(int32_t(slot_knockback[s]), -3);
    EXPECT_EQ(word_at(s, cd::timer), 4);
    ASSERT_EQ(macros().size(), 1u);
    EXPECT_EQ(args_of(macros()[0], 5),
              (std::vector<uint32_t>{s, 31, 1, facing_left, 2}));
    clear_call_log();
    slot_hit_power[s] = 3;
    hero_point_at(114, 47);   // right: facing 2
    // The first strike left the timer at 4, which would make this pass a back-off. Clearing it
    // allows a second strike at once, with the hero at offset +5 in the unturned box.
    word(s, cd::timer, 0);
    pass();
    EXPECT_EQ(int32_t(slot_knockback[s]), 3);
}

TEST_F(Melee, TheBackOffStepsTwiceAFrameAwayFromTheFacing) {
    combat_state[s] = 2;
    word(s, cd::timer, 4);
    word(s, cd::facing, int32_t(facing_left));
    // Eleven cells right of the origin: inside the combat box, whose edge is at 25, but outside
    // the attack box, so the pass after the back-off has to approach instead of striking.
    hero_point_at(120, 47);   // in the combat box
    slot_hit_power[s] = 3;
    // The drawn position must differ from slot_x, which is 100, or the back-off would take one
    // step a frame and be cut short, as the next test shows.
    slot_screen_x[s] = 0;
    for (int frame = 1; frame <= 4; frame++) pass();
    EXPECT_EQ(int(slot_hit_power[s]), 0);
    std::vector<LoggedCall> steps = calls_to(move_1_block_at);
    // Four frames of two steps each. The enemy faces left, so it backs off to the right and each
    // step is +1.
    ASSERT_EQ(steps.size(), 8u);
    for (const LoggedCall& c : steps) EXPECT_EQ(std::vector<uint32_t>(c.args, c.args + 3), (std::vector<uint32_t>{s, 1, 1}));
    EXPECT_EQ(word_at(s, cd::timer), 0);
    EXPECT_TRUE(calls_to(set_walker_at).empty());
    pass();
    EXPECT_EQ(calls_to(set_walker_at).size(), 1u) << "then the approach";
}

TEST_F(Melee, ABackOffAtTheDrawnPositionStepsOnceAndIsCutShort) {
    combat_state[s] = 2;
    word(s, cd::timer, 4);
    word(s, cd::facing, int32_t(facing_right));
    hero_point_at(120, 47);
    // Drawn and current position are made equal in both axes, the condition for the single step.
    slot_screen_x[s] = uint32_t(slot_x[s]);
    slot_screen_y[s] = uint32_t(slot_y[s]);
    pass();
    std::vector<LoggedCall> steps = calls_to(move_1_block_at);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].args[1], uint32_t(-1));
    // A normal back-off frame would take the timer from 4 to 3. Here it ends at 1, so one more
    // frame finishes the back-off.
    EXPECT_EQ(word_at(s, cd::timer), 1);
}

// ---- ambusher -----------------------------------------------------------------------

class Ambusher : public EnemyPass {
  protected:
    static constexpr uint32_t s = 11;
    void SetUp() override {
        EnemyPass::SetUp();
        enemy(s, ambusher_kind, 40, 40, facing_right);
        // Both boxes are the same to begin with and lie around (49, 47), so a hero point of (50,
        // 50) is in reach for waiting and attacking alike. Tests that need the two apart rewrite
        // the attack box.
        set_mode(s, cd::box_mode, 1);
        wide_box(s);
        set_mode(s, cd::attack_mode, 1);
        wide_box(s, cd::attack_box);
        word(s, 112, 100);
        word(s, 116, 41);
        word(s, 118, 3);
        word(s, 120, 1);
    }
};

// Speed is in eighths of a cell per frame, and timer_2 keeps the remainder. At speed 3 the sums
// run 3, 6, 9, 4, 7, 10, 5, 8, so frames 3, 6 and 8 step and nothing is left over. At -3 the same
// frames step the other way, so the division rounds toward zero.
TEST_F(Ambusher, TheStepCarriesEighthsFromFrameToFrame) {
    for (int32_t speed : {3, -3}) {
        SCOPED_TRACE(speed);
        combat_state[s] = 4;
        word(s, 138, 2);
        word(s, 146, speed);
        word(s, cd::timer_2, 0);
        write8(si(s) + sprite_info::alt_running, 1);
        slot_x[s] = 40;
        write32(pos(s) + sprite_position::map_x, 48);
        std::vector<int32_t> steps;
        for (int frame = 0; frame < 8; frame++) {
            int32_t before = slot_x[s];
            pass();
            steps.push_back(slot_x[s] - before);
        }
        int32_t u = speed > 0 ? 1 : -1;
        EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, u, 0, 0, u, 0, u}));
        EXPECT_EQ(word_at(s, cd::timer_2), 0);
        // The map position has to move in step with slot_x: 24 eighths in eight frames make 3
        // cells.
        EXPECT_EQ(int32_t(read32(pos(s) + sprite_position::map_x)), 48 + 3 * u);
    }
}

// The approach (state 2, chase) with the hero outside the attack box: the
// turn to a hero more than 32 units behind, the emerge animation when none
// runs, the step, and the vertical follow in both modes of the attack box.
TEST_F(Ambusher, TheApproachTurnsStepsAndFollowsTheHerosHeight) {
    struct Case {
        const char* what;
        uint32_t facing;
        int32_t hero_x, hero_y;
        uint8_t mode;          // +82: 0 playfield y edges, else relative to slot_y + 7
        int16_t up, down;      // +94 and +98, the attack box's y edges
        int16_t approach;      // +114
        bool running, airborne;
        uint32_t facing_after;
        int32_t dx, dy;
        std::vector<uint32_t> macros;
    };
    const std::vector<Case> cases = {
        {"32 units behind: no turn", facing_right, 8, 40, 0, 0, 100, 2, true, false, facing_right, 1, 0, {}},
        {"33 units behind: the turn", facing_right, 7, 40, 0, 0, 100, 2, true, false, facing_left, -1, 0, {41}},
        {"33 units behind, facing left", facing_left, 73, 40, 0, 0, 100, 2, true, false, facing_right, 1, 0, {41}},
        {"33 units ahead: no turn", facing_right, 73, 40, 0, 0, 100, 2, true, false, facing_right, 1, 0, {}},
        {"no animation running", facing_right, 50, 40, 0, 0, 100, 2, false, false, facing_right, 1, 0, {41}},
        {"below the lower edge: down", facing_right, 50, 101, 0, 0, 100, 2, true, false, facing_right, 1, 1, {}},
        {"on the lower edge: no move", facing_right, 50, 100, 0, 0, 100, 2, true, false, facing_right, 1, 0, {}},
        {"a step down with approach 3", facing_right, 50, 101, 0, 0, 100, 3, true, false, facing_right, 1, 1, {41}},
        {"above the upper edge: up", facing_right, 50, 29, 0, 30, 100, 2, true, false, facing_right, 1, -1, {}},
        {"on the upper edge: no move", facing_right, 50, 30, 0, 30, 100, 2, true, false, facing_right, 1, 0, {}},
        {"relative: below", facing_right, 50, 58, 1, -10, 10, 2, true, false, facing_right, 1, 1, {}},
        {"relative: on the lower edge", facing_right, 50, 57, 1, -10, 10, 2, true, false, facing_right, 1, 0, {}},
        {"relative: above", facing_right, 50, 36, 1, -10, 10, 2, true, false, facing_right, 1, -1, {}},
        {"relative: on the upper edge", facing_right, 50, 37, 1, -10, 10, 2, true, false, facing_right, 1, 0, {}},
        {"airborne: the height last taken", facing_right, 50, 101, 0, 0, 100, 2, true, true, facing_right, 1, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear_call_log();
        // Position and state are set afresh for every case, since the case before has moved the
        // enemy and may have turned it. The facing the handler uses is the definition's own word,
        // set separately below.
        enemy(s, ambusher_kind, 40, 40, facing_right);
        combat_state[s] = 2;
        word(s, 114, k.approach);
        word(s, 122, 1);
        // 8 eighths make exactly one cell, so each case moves by one in x and leaves no remainder
        // to disturb the next.
        word(s, 146, 8);   // one unit a frame
        word(s, cd::timer_2, 0);
        word(s, cd::facing, int32_t(k.facing));
        word(s, cd::hero_y, 50);
        set_mode(s, cd::attack_mode, k.mode);
        box(s, cd::attack_box, {1000, k.up, 1001, k.down});   // never reached: x far away
        write8(si(s) + sprite_info::alt_running, k.running ? 1 : 0);
        hero_jumping = k.airborne ? 1 : 0;
        // Adding 9 cancels the offset inside hero_point_at, so hero_x is the hero's slot_x and
        // compares directly with the enemy's 40: 8 is 32 behind and 7 is 33. hero_y remains the
        // height of his point, the value kept in the definition's hero_y word.
        hero_point_at(k.hero_x + 9, k.hero_y);
        pass();
        EXPECT_EQ(int(combat_state[s]), 2);
        EXPECT_EQ(word_at(s, cd::facing), int32_t(k.facing_after));
        EXPECT_EQ(slot_x[s], 40 + k.dx);
        EXPECT_EQ(int32_t(read32(pos(s) + sprite_position::map_x)), 48 + k.dx);
        EXPECT_EQ(slot_y[s], 40 + k.dy);
        EXPECT_EQ(int32_t(read32(pos(s) + sprite_position::map_y)), 54 + k.dy);
        // In the air the stored height stays at 50, and the follow uses it: 50 lies between the
        // edges, so the enemy does not sink towards the jumping hero.
        EXPECT_EQ(word_at(s, cd::hero_y), k.airborne ? 50 : k.hero_y);
        std::vector<uint32_t> played;
        for (const LoggedCall& c : macros()) played.push_back(c.args[1]);
        EXPECT_EQ(played, k.macros);
    }
    // The last case leaves the hero airborne, so the flag is put back.
    hero_jumping = 0;
}

// The counter is lowered before the slots are handled, so a freeze of 3 holds this kind for two
// passes. In the third it has reached 0: the wait count drops from 5 to 4 and the hit power is
// kept.
TEST_F(Ambusher, TheFreezeOnlyClearsTheHitPower) {
    combat_state[s] = 1;
    word(s, cd::count, 5);
    combat_freeze = 3;
    for (int frame = 1; frame <= 3; frame++) {
        slot_hit_power[s] = 1;
        hero_point_at(50, 50);
        pass();
        EXPECT_EQ(int(slot_hit_power[s]), frame < 3 ? 0 : 1);
        EXPECT_EQ(word_at(s, cd::count), frame < 3 ? 5 : 4);
    }
}

TEST_F(Ambusher, AWaitCountOfZeroEmergesInTheFirstFrameInTheBox) {
    combat_state[s] = 1;
    word(s, 108, 0);
    word(s, 110, 1);
    word(s, 136, 2);
    // Zero is taken as already elapsed. Were it lowered first, the count would pass below zero and
    // the enemy would go on waiting.
    word(s, cd::count, 0);
    hero_point_at(30, 50);   // left of the enemy
    pass();
    EXPECT_EQ(int(combat_state[s]), 2);
    EXPECT_EQ(word_at(s, cd::facing), int32_t(facing_left));
    // The timer receives the word at offset 136. From here on it counts the attack cycles that are
    // left, not frames.
    EXPECT_EQ(word_at(s, cd::timer), 2);
    // The hero's height is taken at the moment of emerging, which gives the approach a height to
    // follow if he jumps right afterwards.
    EXPECT_EQ(word_at(s, cd::hero_y), 50);
    ASSERT_EQ(macros().size(), 1u);
    EXPECT_EQ(args_of(macros()[0], 5),
              (std::vector<uint32_t>{s, 41, 1, facing_left, 3}));
    EXPECT_EQ(int(slot_hit_power[s]), 1) << "attack mode 0: harmful when it emerges";
}

TEST_F(Ambusher, AChargeSpreadOfMinusOneTakesOffsetZero) {
    combat_state[s] = 2;
    word(s, 114, 2);
    word(s, 122, 2);
    word(s, 148, 12);
    word(s, 150, -1);
    word(s, 146, 8);
    word(s, cd::facing, int32_t(facing_right));
    hero_point_at(50, 50);
    pass();
    EXPECT_EQ(int(combat_state[s]), 3);
    EXPECT_EQ(slot_x[s], 41) << "one step before the target is set";
    // The step comes before the target is computed, so the charge distance of 12 is added to 41
    // and not to 40. The spread of -1 contributes nothing, and the slot's charge_spread_logged
    // flag records that this case occurred.
    EXPECT_EQ(word_at(s, cd::target_x), 41 + 12);
    EXPECT_TRUE(charge_spread_logged[s]);
    ASSERT_EQ(macros().size(), 1u);
}

TEST_F(Ambusher, TheRetreatRestartsOutsideTheViewBounds) {
    pf_x = 100;
    word(s, 138, 2);
    // With speed 0 the enemy stays at the x under test, so the bounds are checked exactly.
    word(s, 146, 0);
    write8(si(s) + sprite_info::alt_running, 1);
    write8(si(s) + sprite_info::lives_left, 0);
    // With pf_x = 100 these are view columns -10, -9, 87 and 88: the enemy keeps retreating from
    // -9 to 87 and restarts one cell beyond either end.
    for (auto [x, restarts] : std::vector<std::pair<int32_t, bool>>{{90, true}, {91, false}, {187, false}, {188, true}}) {
        SCOPED_TRACE(x);
        clear_call_log();
        combat_state[s] = 4;
        slot_x[s] = x;
        pass();
        EXPECT_EQ(calls_to(reinit_sprite_at).size(), restarts ? 1u : 0u);
    }
}

}  // namespace

namespace {

// Adds the animations of the attack and the retreat to the ambusher and puts the hero inside both
// boxes. The macro numbers all differ from the emerge macro 41, so the logged number alone tells
// which step was taken.
class AmbusherAttack : public Ambusher {
  protected:
    void SetUp() override {
        Ambusher::SetUp();
        word(s, 124, 51);   // attack animation A
        word(s, 130, 52);   // attack animation B
        word(s, 140, 53);   // retreat
        hero_point_at(50, 50);
    }
    static std::vector<uint32_t> macro_numbers() {
        std::vector<uint32_t> out;
        for (const LoggedCall& c : calls_to(set_alternate_macro_at)) out.push_back(c.args[1]);
        return out;
    }
};

TEST_F(AmbusherAttack, OneAttackAnimationReturnsToTheApproachForEachCycleThenWithdraws) {
    word(s, 122, 1);
    word(s, 138, 1);
    // Two cycles are left. The first two finished attacks each use one and return to the approach
    // with the emerge macro; the third finds none and starts the retreat with macro 53.
    word(s, cd::timer, 2);
    for (int attack = 1; attack <= 3; attack++) {
        SCOPED_TRACE(attack);
        clear_call_log();
        // The attack state is set by hand before each pass, which skips the approach that would
        // normally lead back to it.
        combat_state[s] = 3;
        pass();
        if (attack < 3) {
            EXPECT_EQ(int(combat_state[s]), 2);
            EXPECT_EQ(word_at(s, cd::timer), 2 - attack);
            EXPECT_EQ(macro_numbers(), std::vector<uint32_t>{41});
        } else {
            EXPECT_EQ(int(combat_state[s]), 4);
            EXPECT_EQ(macro_numbers(), std::vector<uint32_t>{53});
        }
    }
}

TEST_F(AmbusherAttack, TheChargeAlternatesItsAnimationsAndTurnsBackPastItsTarget) {
    word(s, 122, 2);
    word(s, 146, 8);
    word(s, cd::timer, 1);
    // The charge starts at x 40 and moves one cell a frame, so it reaches 45 in frame 5 and is
    // past it in frame 6.
    word(s, cd::target_x, 45);
    word(s, cd::facing, int32_t(facing_right));
    combat_state[s] = 3;
    std::vector<std::vector<uint32_t>> trace;
    for (int frame = 1; frame <= 6; frame++) {
        clear_call_log();
        pass();
        trace.push_back(macro_numbers());
        EXPECT_EQ(slot_x[s], 40 + frame);
    }
    // The doubles start no real animation, so every frame finds the last one finished and starts
    // the other. Reaching the target is not enough to turn; in frame 6, at x 46, the charge still
    // starts macro 52 and then returns to the approach with 41, using up its last cycle.
    const std::vector<std::vector<uint32_t>> expected = {{51}, {52}, {51}, {52}, {51}, {52, 41}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(int(combat_state[s]), 2);
    EXPECT_EQ(word_at(s, cd::timer), 0);
}

TEST_F(AmbusherAttack, AChargeWithNoCyclesLeftWithdrawsWhenTheHeroLeavesTheAttackBox) {
    word(s, 122, 2);
    word(s, 138, 0);
    word(s, cd::timer, 0);
    word(s, cd::count, 1);
    write8(si(s) + sprite_info::lives_left, 0);
    combat_state[s] = 3;
    // The box shrinks to x 47 to 51 and y 45 to 49 around (49, 47). The hero's point (50, 50) now
    // lies one cell below it.
    box(s, cd::attack_box, {-2, -2, 2, 2});
    pass();
    // With no cycles left and the word at 138 zero, the withdrawal restarts the sprite in the same
    // pass.
    EXPECT_EQ(calls_to(reinit_sprite_at).size(), 1u);
    EXPECT_EQ(word_at(s, cd::count), 0);
}

// A set_alternate_macro that moves the hero's point and switches combat off.
uint32_t meddling_macro_double(uint32_t) {
    log_call(set_alternate_macro_at);
    // Values far from anything the test sets, so a coordinate that was not put back cannot match
    // by chance.
    slot_x[0] = 999;
    slot_y[0] = -5;
    no_combat = 1;
    D0 = 0;
    // Takes the return address off the guest stack and hands it back as the next address, as the
    // guest routine's own return would. Without it the caller's stack would be off by one entry.
    return pop32();
}

// The pass keeps the hero's position for the slot's handler and puts it back afterwards. The
// double changes it in the middle of a strike, together with no_combat, and all three values must
// be back when the pass ends.
TEST_F(EnemyPass, WhatAHandlerChangesInTheHeroPointIsUndoneAtTheEndOfTheSlot) {
    std::vector<TestDouble> doubles;
    for (uint32_t entry : {do_alternate_macro_at, end_alternate_macro_at}) doubles.push_back({entry, answering_double});
    doubles.push_back({set_alternate_macro_at, meddling_macro_double});
    // Replaces the logging double for set_alternate_macro with the meddling one; the other two
    // macro routines keep plain logging doubles.
    install_doubles(doubles);
    enemy(4, striker_kind, 100, 40);
    write8(def(4) + cd::box_mode, 1);
    wide_box(4);
    word(4, 114, 50);
    hero_point_at(110, 50);
    // Read after hero_point_at, which converts the point (110, 50) to the image position (101,
    // 36).
    int32_t x = slot_x[0], y = slot_y[0];
    pass();
    // Confirms that the strike took place, and with it the meddling; otherwise the checks below
    // would pass without testing anything.
    EXPECT_EQ(calls_to(set_alternate_macro_at).size(), 1u);
    EXPECT_EQ(slot_x[0], x);
    EXPECT_EQ(slot_y[0], y);
    EXPECT_EQ(int(no_combat), 0);
}

}  // namespace
