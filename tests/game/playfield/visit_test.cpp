// The playfield visit: its exits and their codes, the set-up's choices (no
// enemies, a repeated visit, the boss's entry animation, the first picture,
// the alarm), the frame loop's buttons, hazards, bursts, event animations,
// dimmer and hit flash; and the settlement of pending kills at a death.
// Every routine the visit calls is a double that notes its call in the call
// log; a per-frame script in guest memory pokes the state the frame reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/enemies/sprite_records.h"
#include "game/playfield/playfield_visit.h"
#include "tests/game/input_support.h"
#include "tests/support/fatal_capture.h"

namespace {

// The areas below are fixed guest addresses that must not overlap each other or the log of calls.
constexpr uint32_t bank = 0x200000;                // draw_buffer
constexpr uint32_t infos_at = 0x0B9000;            // enemies' sprite_info, 48 bytes per slot
constexpr uint32_t enemies_at = 0x0BA000;          // init_enemies: per slot alive, x, y
constexpr uint32_t on_screen_at = 0x0BA200;        // check_if_on_screen's answer per slot
constexpr uint32_t images_at = 0x0BA400;           // slot_images
constexpr uint32_t macros_at = 0x0BA800;
constexpr uint32_t high_at = 0x0BB000;             // slot_image_high: 21 × 24 bytes
constexpr uint32_t low_at = 0x0BB400;              // slot_image_low
constexpr uint32_t defs_at = 0x0BC000;             // sprite_defs
constexpr uint32_t frame_code_at = 0x0E8000;       // drawing code of slot s at + 16 s
constexpr uint32_t burst_code_at = 0x0E9000;       // burst image i at + 16 i
constexpr uint32_t script_at = 0x0D8000;           // the per-frame pokes
constexpr uint32_t script_capacity = 64;
// A 16-byte header and 64 entries of 16 bytes, so the script ends at 0x0D8410.
constexpr uint32_t script_end = script_at + 16 + 16 * script_capacity;
constexpr uint32_t answers_at = double_results_at; // D0 of the answering doubles, by slot
constexpr uint32_t answers_end = answers_at + 0x100;
constexpr uint32_t frame_limit = 200;              // a run that never exits is cut off here

// The answers by slot.
enum Answer : uint32_t {
    // The last name must stay last: it is the base of 21 further longs, one per sprite slot. Slot
    // 20 uses index 10 + 20 = 30, well inside the 64 longs reserved from answers_at to
    // answers_end.
    a_init_vorn, a_alarm, a_edges, a_init_death, a_door, a_cell, a_animation, a_boss_animation,
    a_invincible, a_played_frame, a_anim_for_slot
};

// Answers are kept in guest memory because the doubles are plain functions that receive nothing
// but the entry address.
uint32_t answer(uint32_t slot) { return guest_read32(answers_at + 4 * slot); }
void set_answer(uint32_t slot, uint32_t value) { guest_write32(answers_at + 4 * slot, value); }

// The script: +0 count, +4 frames ended, +8 frame of the last pokes, then
// entries frame, address, width (1, 4), value.
uint32_t frames_ended() { return guest_read32(script_at + 4); }

// The pokes of a frame are applied once even if the hero's cell is looked up again in that frame.
// A second round would overwrite what the frame has changed since, such as a hazard byte that the
// kill has just cleared.
void apply_pokes() {
    uint32_t frame = frames_ended();
    if (guest_read32(script_at + 8) == frame) return;
    guest_write32(script_at + 8, frame);
    uint32_t n = guest_read32(script_at);
    // Entries beyond the capacity are not applied. Entries need not be sorted by frame, and those
    // for the same frame are written in the order they were added.
    for (uint32_t i = 0; i < n && i < script_capacity; i++) {
        uint32_t at = script_at + 16 + 16 * i;
        if (guest_read32(at) != frame) continue;
        uint32_t address = guest_read32(at + 4), value = guest_read32(at + 12);
        // Width 1 writes a byte and any other width writes a long, so a poke must match the size
        // of the variable it hits.
        if (guest_read32(at + 8) == 1) guest_write8(address, uint8_t(value));
        else guest_write32(address, value);
    }
}

uint32_t init_vorn_double(uint32_t entry) {
    log_call(entry);
    // The hero must be alive for the frame loop to take input, and the answer in D0 becomes
    // slot_action[0].
    slot_alive[0] = 1;
    D0 = answer(a_init_vorn);
    // Taking the return address off the stack and returning it does the work of an RTS. The
    // arguments stay on the stack for the caller to drop, and the other doubles end the same way.
    return pop32();
}

uint32_t init_enemies_double(uint32_t entry) {
    log_call(entry);
    // Slot 0 is the hero's and is left alone. Slots 1 to 20 each take three longs, so the record
    // of slot 3 starts at enemies_at + 36.
    for (uint32_t s = 1; s < 21; s++) {
        slot_alive[s] = guest_read32(enemies_at + 12 * s);
        slot_x[s] = int32_t(guest_read32(enemies_at + 12 * s + 4));
        slot_y[s] = int32_t(guest_read32(enemies_at + 12 * s + 8));
    }
    return pop32();
}

uint32_t field_double(uint32_t entry) {
    log_call(entry);
    // No alarm runs in the test, so the tick it would give is set here. A wait for frame_tick that
    // follows finds it already there.
    frame_tick = 1;
    return pop32();
}

// The flip: the other page on show.
uint32_t flip_double(uint32_t entry) {
    log_call(entry);
    // page_A holds 0 or 1, so subtracting it from 1 switches between the two.
    page_A = 1 - page_A;
    return pop32();
}

// The last collision test: by its end the next field and alarm tick have come.
uint32_t tool_collision_double(uint32_t entry) {
    log_call(entry);
    line_event = 1;
    frame_tick = 1;
    return pop32();
}

// get_sprite_block of the hero's own cell brings the frame's pokes.
uint32_t block_double(uint32_t entry) {
    log_call(entry);
    // Two conditions pick out the hero's own cell: the result goes to his block record and the row
    // is his own. Lookups of neighbouring rows into the same record do not fire the script. The
    // double fills in no block data, so a poked value is not overwritten by the lookup.
    if (arg(3) == hero_block_info.address() && int32_t(arg(2)) == hero_map_y) apply_pokes();
    return pop32();
}

// The frame's end: counted; a run past the limit is asked to leave.
uint32_t frame_end_double(uint32_t entry) {
    log_call(entry);
    // This count is also the number of the frame now running. A frame that leaves before its
    // hearts are erased is not counted, so leave_at(3) ends with a count of 3, for frames 0 to 2.
    guest_write32(script_at + 4, frames_ended() + 1);
    // A visit that misses its exit ends with a failed expectation instead of hanging the test run.
    if (frames_ended() >= frame_limit) leave_playfield = 1;
    return pop32();
}

// kill_sprite(0): the burst starts, or with invincibility the hazard is cleared.
uint32_t kill_double(uint32_t entry) {
    log_call(entry);
    // Clearing the hazard is what lets an invincible hero go on. If it stayed set, the next frame
    // could ask for the kill again.
    if (answer(a_invincible) != 0) {
        hero_hazard_cell = 0;
        hero_killed = 0;
    } else {
        slot_alive[arg(1)] = 0;
        // A value of 1 starts the burst at burst_frames[0], and the death exit waits until the
        // burst has run out.
        slot_killed_flash[arg(1)] = 1;
        hero_killed = 1;
    }
    return pop32();
}

// The alarm: its first tick comes at once.
uint32_t alarm_double(uint32_t entry) {
    log_call(entry);
    frame_tick = 1;
    // An answer of -1 stands for an alarm that could not be created.
    D0 = answer(a_alarm);
    return pop32();
}

uint32_t boss_double(uint32_t entry) {
    log_call(entry);
    // With -1, the default, no entry animation is pending.
    pending_animation = int32_t(answer(a_boss_animation));
    return pop32();
}

uint32_t animation_double(uint32_t entry) {
    log_call(entry);
    // This entry works the other way round from the rest: the double writes it, and the test reads
    // back in which frame the animation was played.
    set_answer(a_played_frame, frames_ended());
    D0 = answer(a_animation);
    return pop32();
}

uint32_t on_screen_double(uint32_t entry) {
    log_call(entry);
    // One byte per slot, with the slot as the first argument. SetUp fills in 1 for slots 1 to 20.
    D0 = guest_read8(on_screen_at + arg(1));
    return pop32();
}

// start_anim(playfield, slot, cause): the animation asked for that slot.
uint32_t start_anim_double(uint32_t entry) {
    log_call(entry);
    // A negative entry leaves pending_animation as it was, so the event happened but no animation
    // follows. Zero counts as an animation number, which is why SetUp fills the entries with -1.
    int32_t anim = int32_t(guest_read32(answers_at + 4 * (a_anim_for_slot + arg(2))));
    if (anim >= 0) pending_animation = anim;
    return pop32();
}

// The number is a template argument so that each answer gets a function of its own with the
// signature the doubles need.
template <Answer slot>
uint32_t answering(uint32_t entry) {
    return answering_double(entry, slot);
}

// What the drawing code of the playfield data sees: D7 the slot.
uint32_t drawing_code_double(uint32_t entry) {
    log_call(entry);
    uint32_t n = guest_read32(call_log_at);
    // The log takes its arguments from the stack, but the slot comes in D7, so it is written into
    // the record just made. A record is the entry address and then the arguments, so offset 20 is
    // args[4]. The count may pass the capacity, and then there is no record to change.
    if (n > 0 && n <= call_log_capacity) guest_write32(call_log_at + 4 + (n - 1) * call_log_record + 20, D7);
    return pop32();
}

class PlayfieldVisit : public InputTest {
  protected:
    // Several tests call this again for each case of a loop, so whatever a case may change has to
    // be set here.
    void SetUp() override {
        InputTest::SetUp();
        std::vector<TestDouble> doubles = {
            {init_vorn_at, init_vorn_double}, {init_enemies_at, init_enemies_double},
            {wait_for_line_event_at, field_double}, {flip_A_at, flip_double},
            {check_tool_collision_at, tool_collision_double},
            {get_sprite_block_at, block_double}, {erase_life_hearts_at, frame_end_double},
            {kill_sprite_at, kill_double}, {start_boss_first_anim_at, boss_double},
            {play_animation_at, animation_double}, {check_if_on_screen_at, on_screen_double},
            {start_anim_at, start_anim_double}, {pt_read_at, pt_read_double},
            {lib_alarm_cycle_at, alarm_double}, {check_screen_edges_at, answering<a_edges>},
            {init_death_at, answering<a_init_death>}, {can_open_door_at, answering<a_door>},
            {old_get_sprite_block_at, answering<a_cell>}};
        // These do nothing but note their call. A test that needs one of them to change state must
        // poke the result itself.
        for (uint32_t at : {gc_hide_at, chk_raft_pos_at, dc_llnk_at, init_environment_projectiles_at,
                            create_playfield_tools_at, back_on_playfield_at, draw_tools_at, start_music_at,
                            draw_sprite_rle_at, draw_sprite_rle_mirrored_at, draw_sprite_flash_at,
                            draw_sprite_flash_mirrored_at, draw_life_hearts_at, read_bg_cycle_colors_at,
                            read_sprite_cycle_colors2_at, init_combat_at, lib_alarm_delete_at,
                            fade_out_plane_AB_at, erase_riding_paths_at, stop_music_at, win_game_at,
                            play_sound_at, start_voice_over_at, restart_music_at, check_stick_at,
                            screen_dimmer_at, init_sword_thrust_at, call_subscreen_at, go_find_hero_action_at,
                            move_vorn_at, check_enemy_motion_at, check_enemy_combat_at, update_tools_at,
                            draw_rope_at, power_glove_blast_at, power_glove_effect_at, convert_palette_at,
                            update_projectiles_at, draw_projectiles_at, display_rubies_sign_at,
                            display_got_sign_at, dim_lantern_at, lantern_brightness_at, update_pf_lct_at,
                            wait_rubies_sign_at, wait_got_sign_at, check_projectiles_at,
                            check_sprite_collisions_at, init_weapon_at,
                            clear_projectiles_at, end_thrust_after_anim_at, restore_life_at, cycle_bg_colors_at,
                            dc_write_fct_at, cycle_sprite_colors_at, take_out_locked_sign_at,
                            take_out_rubies_sign_at, take_out_got_sign_at, erase_sprite_area_at,
                            erase_projectiles_at, erase_rope_at, erase_tools_at, leave_item_at,
                            mark_experience_at})
            doubles.push_back({at, recording_double});
        // This shares its answer with old_get_sprite_block. A test that sets a_cell to a marker
        // also changes what this routine returns, and a zero there would turn both off.
        doubles.push_back({check_if_was_on_screen_at, answering<a_cell>});
        // The addresses are 16 bytes apart, so the entry address in the log tells the slot: (entry
        // - frame_code_at) / 16. Slot 20 ends at 0x0E8150, below the burst code.
        for (uint32_t s = 0; s < 21; s++) doubles.push_back({frame_code_at + 16 * s, drawing_code_double});
        for (uint32_t i = 0; i < 8; i++) doubles.push_back({burst_code_at + 16 * i, drawing_code_double});
        install_doubles(doubles);
        // Kept so that a test can install the same list with some entries taken out.
        installed = doubles;

        guest_fill(answers_at, 0, answers_end - answers_at);
        // Runs after the area has been zeroed, since zero would ask for animation 0 at each event.
        for (uint32_t s = 0; s < 21; s++) guest_write32(answers_at + 4 * (a_anim_for_slot + s), uint32_t(-1));
        set_answer(a_alarm, 0x00070001);
        set_answer(a_init_vorn, 0x00000003);
        set_answer(a_init_death, 22);
        set_answer(a_boss_animation, uint32_t(-1));
        guest_write32(script_at, 0);
        guest_write32(script_at + 4, 0);
        // No frame has this number, so the pokes of frame 0 are not mistaken for ones already
        // applied.
        guest_write32(script_at + 8, uint32_t(-1));
        draw_buffer = bank;
        page_A = 1;
        // The value for no alarm yet, with which the set-up has nothing to delete.
        pf_alarm_id = uint32_t(-1);
        pending_animation = -1;
        death_count = 0;
        hero_facing = facing_right;
        hero_map_x = 40;
        hero_map_y = 50;
        slot_block_info[0] = hero_block_info.address();
        sprite_defs = defs_at;
        slot_images = images_at;
        slot_image_high = high_at;
        slot_image_low = low_at;
        locked_sign_done = 1;
        for (uint32_t s = 1; s < 21; s++) {
            slot_info[s] = infos_at + 48 * s;
            write8(infos_at + 48 * s + sprite_info::layer, 0);
            slot_frame[s] = frame_code_at + 16 * s;
            write8(on_screen_at + s, 1);
        }
        // The hero's frame is picture data handed to draw_sprite_rle and its variants, not drawing
        // code that is called, so there is no double at this address.
        slot_frame[0] = 0x300000;
        for (uint32_t i = 0; i < 6; i++) bg_cycle_period[i] = uint16_t(10 + i);
        burst_frames[0] = 2;
        burst_frames[1] = 3;
        // 999 ends the list. A burst begun in frame 2 shows image 2 in that frame and image 3 in
        // frame 3, and is found finished in frame 4.
        burst_frames[2] = 999;
        for (uint32_t i = 0; i < 8; i++) projectile_images[i] = burst_code_at + 16 * i;
        set_answer(a_cell, 1);
    }

    // A poke of the script: at the start of frame `frame` (0 the first).
    static void poke(uint32_t frame, uint32_t address, uint32_t width, uint32_t value) {
        // The entry goes after those already there, and the count is raised once it is complete.
        // At most script_capacity pokes are applied in a run.
        uint32_t n = guest_read32(script_at);
        uint32_t at = script_at + 16 + 16 * n;
        guest_write32(at, frame);
        guest_write32(at + 4, address);
        guest_write32(at + 8, width);
        guest_write32(at + 12, value);
        guest_write32(script_at, n + 1);
    }
    static void poke8(uint32_t frame, uint32_t address, uint32_t value) { poke(frame, address, 1, value); }
    static void poke32(uint32_t frame, uint32_t address, uint32_t value) { poke(frame, address, 4, value); }
    // The request appears at the start of the frame, and that frame ends the visit before it is
    // counted.
    static void leave_at(uint32_t frame) { poke8(frame, leave_playfield.address(), 1); }

    // An enemy set up by init_enemies.
    static void enemy(uint32_t s, uint32_t alive, int32_t x, int32_t y, uint8_t layer) {
        // Must be called before visit(), because the double of init_enemies copies these records
        // into the slot tables during the set-up. The layer goes straight into the slot's info
        // record.
        guest_write32(enemies_at + 12 * s, alive);
        guest_write32(enemies_at + 12 * s + 4, uint32_t(x));
        guest_write32(enemies_at + 12 * s + 8, uint32_t(y));
        write8(infos_at + 48 * s + sprite_info::layer, layer);
    }

    std::vector<TestDouble> installed;

    LibCall visit(uint32_t music = 9, uint32_t with_enemies = 1, uint32_t restarted = 0) {
        // The values 20 and 30 are the hero's start position, passed on to init_vorn. The exit
        // code is left in D0 and must be read before another call.
        return call(drop_sprite_at, {music, with_enemies, 20, 30, restarted, 0});
    }

    static std::vector<LoggedCall> during_frame(uint32_t entry, uint32_t frame) {
        // The frames are delimited by the calls of erase_life_hearts.
        std::vector<LoggedCall> out;
        // Counting starts at the beginning of the log, so calls made in the set-up are reported as
        // part of frame 0.
        uint32_t f = 0;
        for (const LoggedCall& c : logged_calls()) {
            // The delimiter itself is never returned, so this cannot be used to look for
            // erase_life_hearts.
            if (c.entry == erase_life_hearts_at) f++;
            else if (c.entry == entry && f == frame) out.push_back(c);
        }
        return out;
    }
    static size_t frames_calling(uint32_t entry) {
        size_t n = 0;
        // The bound is inclusive to cover the last frame, which left before it was counted.
        for (uint32_t f = 0; f <= frames_ended(); f++) n += during_frame(entry, f).empty() ? 0 : 1;
        return n;
    }
};

// ---- exits ------------------------------------------------------------------

TEST_F(PlayfieldVisit, AnExitZoneEndsTheVisitWithItsMarkersCode) {
    struct Case { uint8_t cell; uint32_t code; };
    // Five markers have codes of their own. 94 and 1 stand for other nonzero cells, which also end
    // the visit but with code 0.
    for (Case k : {Case{79, 1}, Case{84, 2}, Case{91, 3}, Case{89, 4}, Case{77, 5}, Case{94, 0}, Case{1, 0}}) {
        SetUp();
        poke8(2, hero_exit_zone.address(), k.cell);
        visit();
        EXPECT_EQ(D0, k.code) << int(k.cell);
        // Frame 2 still runs to its end after the poke, so three frames are counted.
        EXPECT_EQ(frames_ended(), 3u) << "taken at the start of the next frame " << int(k.cell);
        EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 1u);
        EXPECT_EQ(leave_playfield, 0) << "not a leave";
    }
}

TEST_F(PlayfieldVisit, AnExitZoneWhileTheHeroIsDeadDoesNotEndTheVisit) {
    poke8(1, hero_exit_zone.address(), 79);
    // The hero dies in the same frame as the zone is set, so the exit has to check that he is
    // alive. The request in frame 3 is what ends this visit.
    poke32(1, slot_alive.element_address(0), 0);
    leave_at(3);
    visit();
    EXPECT_EQ(D0, exit_leave);
}

TEST_F(PlayfieldVisit, AnOpenedDoorEndsTheVisitWithTheCellAboveReadAfterTheFade) {
    for (uint32_t cell : {84u, 94u}) {
        SetUp();
        poke32(2, pointer_buttons.address(), 2);
        poke8(2, hero_at_marker.address(), 1);
        set_answer(a_door, 1);
        set_answer(a_cell, cell);
        visit();
        // The codes are those of the exit zones: 84 gives 2, and 94 has none and gives 0.
        EXPECT_EQ(D0, cell == 84 ? 2u : 0u);
        auto reads = calls_to(old_get_sprite_block_at);
        // The cell is read twice: first to ask can_open_door about it, then after the fade to find
        // the exit code.
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[1].args[0], 40u);
        // The hero stands at (40, 50), so the cell above him is in row 49.
        EXPECT_EQ(reads[1].args[1], 49u);
        auto door = calls_to(can_open_door_at);
        ASSERT_EQ(door.size(), 1u);
        EXPECT_EQ(door[0].args[0], cell);
        std::vector<uint32_t> order;
        for (uint32_t e : entries_called())
            if (e == fade_out_plane_AB_at || e == old_get_sprite_block_at) order.push_back(e);
        EXPECT_EQ(order, (std::vector<uint32_t>{old_get_sprite_block_at, fade_out_plane_AB_at, old_get_sprite_block_at}));
    }
}

TEST_F(PlayfieldVisit, AShutDoorCancelsThePress) {
    poke32(2, pointer_buttons.address(), 2);
    poke8(2, hero_at_marker.address(), 1);
    // The marker goes away while button 2 is still held. If the press had not been cancelled at
    // the shut door, frame 3 could take it for a use of the weapon.
    poke8(3, hero_at_marker.address(), 0);
    leave_at(4);
    visit();
    EXPECT_EQ(D0, exit_leave);
    EXPECT_EQ(calls_to(can_open_door_at).size(), 1u);
    EXPECT_EQ(weapon_mode, 0u);
    EXPECT_EQ(calls_to(init_weapon_at).size(), 0u);
}

TEST_F(PlayfieldVisit, ALeaveRequestEndsTheVisitWithMinusOne) {
    leave_at(0);
    visit();
    EXPECT_EQ(D0, exit_leave);
    EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 1u);
    // The request is seen in frame 0 before its hearts are erased, so no frame is counted.
    EXPECT_EQ(frames_ended(), 0u);
}

TEST_F(PlayfieldVisit, TheDeathExitWaitsForTheBurstAndCountsTheDeath) {
    struct Case { uint32_t deaths_before, screen, code; bool screen_shown; };
    // With two deaths behind him the third ends with 22 and init_death is not asked. Otherwise its
    // answer decides: 23 stays 23, while 22 and a different value such as 7 both give 22.
    for (Case k : {Case{2, 23, 22, false}, Case{0, 23, 23, true}, Case{1, 22, 22, true}, Case{0, 7, 22, true}}) {
        SetUp();
        death_count = k.deaths_before;
        set_answer(a_init_death, k.screen);
        // A nonzero start value shows whether the damage is cleared, which is expected with code
        // 23 alone.
        slot_damage[0] = 5;
        poke8(2, hero_hazard_cell.address(), 1);
        visit();
        EXPECT_EQ(D0, k.code);
        EXPECT_EQ(death_count, k.deaths_before + 1);
        // Frame 2 kills him; the burst is drawn in frames 2 and 3 and ends in frame 4.
        EXPECT_EQ(frames_ended(), 5u);
        EXPECT_EQ(calls_to(kill_sprite_at).size(), 1u);
        ASSERT_EQ(calls_to(play_sound_at).size(), 1u);
        EXPECT_EQ(calls_to(play_sound_at)[0].args[0], 12u);
        EXPECT_EQ(calls_to(init_death_at).size(), k.screen_shown ? 1u : 0u);
        EXPECT_EQ(calls_to(erase_riding_paths_at).size(), k.code == 23 ? 1u : 0u);
        EXPECT_EQ(slot_damage[0], k.code == 23 ? 0 : 5);
        EXPECT_EQ(hero_killed, 0);
        EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 1u);
        EXPECT_EQ(during_frame(burst_code_at + 16 * 2, 2).size(), 1u);
        EXPECT_EQ(during_frame(burst_code_at + 16 * 3, 3).size(), 1u);
        EXPECT_EQ(slot_killed_flash[0], 0);
    }
}

TEST_F(PlayfieldVisit, TheGameWonAnimationEndsTheVisitWithoutAFade) {
    poke32(3, pending_animation.address(), uint32_t(won_animation));
    visit();
    EXPECT_EQ(D0, exit_won);
    EXPECT_EQ(calls_to(stop_music_at).size(), 1u);
    EXPECT_EQ(calls_to(win_game_at).size(), 1u);
    EXPECT_EQ(calls_to(play_animation_at).size(), 0u);
    // Neither the animation player nor the fade is used on this way out, unlike the other exits
    // tested above.
    EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 0u);
}

// ---- set-up -------------------------------------------------------------------

TEST_F(PlayfieldVisit, TheSetUpCallsInOrderAndLeavesItsValues) {
    pf_number = 12;
    // A valid id, so that the alarm of an earlier visit is deleted before the new one is made.
    pf_alarm_id = 5;
    weapon_mode = 2;
    hero_view_x = 33;
    hero_view_y = 44;
    no_combat = 1;
    // The coordinates read are halved and rounded down: 101 gives 50 and 61 gives 30. The previous
    // position gets the same values, so the first frame sees no movement.
    set_pointer_script({PointerRead{0, 101, 61, 0}});
    leave_at(0);
    visit(9, 1, 0);
    std::vector<uint32_t> setup;
    for (uint32_t e : entries_called()) {
        // The hero's cell lookup opens the first frame, so all calls logged before it belong to
        // the set-up.
        if (e == get_sprite_block_at) break;
        setup.push_back(e);
    }
    EXPECT_EQ(setup, (std::vector<uint32_t>{gc_hide_at, init_vorn_at, init_enemies_at, chk_raft_pos_at, dc_llnk_at,
                                            init_environment_projectiles_at, create_playfield_tools_at,
                                            start_boss_first_anim_at, draw_tools_at, start_music_at,
                                            draw_sprite_rle_at, draw_life_hearts_at, draw_life_hearts_at,
                                            back_on_playfield_at, wait_for_line_event_at, read_bg_cycle_colors_at,
                                            read_sprite_cycle_colors2_at, init_combat_at, lib_alarm_delete_at,
                                            lib_alarm_cycle_at, pt_read_at}));
    EXPECT_EQ(calls_to(init_vorn_at)[0].args[0], 20u);
    EXPECT_EQ(calls_to(init_vorn_at)[0].args[1], 30u);
    EXPECT_EQ(calls_to(chk_raft_pos_at)[0].args[0], 12u);
    EXPECT_EQ(calls_to(start_music_at)[0].args[0], 9u);
    auto llnk = calls_to(dc_llnk_at)[0];
    EXPECT_EQ(llnk.args[2], 2u);
    EXPECT_EQ(calls_to(draw_tools_at)[0].args[0], 32u);
    // The hearts are drawn into both pages. 99872 is 240 rows of 416 bytes plus 32, the same place
    // in page 1 as offset 32 in page 0.
    EXPECT_EQ(calls_to(draw_life_hearts_at)[0].args[0], 99872u);
    EXPECT_EQ(calls_to(draw_life_hearts_at)[1].args[0], 32u);
    EXPECT_EQ(calls_to(draw_sprite_rle_at)[0].args[0], bank + 32);
    EXPECT_EQ(calls_to(lib_alarm_delete_at)[0].args[0], 5u);
    auto alarm = calls_to(lib_alarm_cycle_at)[0];
    EXPECT_EQ(alarm.args[0], 505u);
    EXPECT_EQ(alarm.args[1], 0x80000010u);
    EXPECT_EQ(pf_alarm_id, 0x00070001u);
    // The answer SetUp gives for init_vorn.
    EXPECT_EQ(slot_action[0], 3);
    EXPECT_EQ(page_A, 0u) << "page 0 on show";
    EXPECT_EQ(no_combat, 0);
    EXPECT_EQ(weapon_mode, 0u);
    EXPECT_EQ(bg_cycle_on, 1);
    EXPECT_EQ(sprite_cycle_on, 1);
    // Each countdown starts at its own period, 10 to 15, so a mix-up between the six would show.
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(bg_cycle_countdown[i], 10 + i);
    EXPECT_EQ(hero_prev_view_x, 33);
    EXPECT_EQ(hero_prev_view_y, 44);
    EXPECT_EQ(pointer_x, 50);
    EXPECT_EQ(pointer_y, 30);
    EXPECT_EQ(pointer_prev_x, 50);
    EXPECT_EQ(pointer_prev_y, 30);
    EXPECT_EQ(pointer_buttons, 0u);
}

TEST_F(PlayfieldVisit, NoAlarmToDeleteOnTheFirstVisit) {
    leave_at(0);
    visit();
    EXPECT_EQ(calls_to(lib_alarm_delete_at).size(), 0u);
    EXPECT_EQ(calls_to(lib_alarm_cycle_at).size(), 1u);
}

TEST_F(PlayfieldVisit, WithoutEnemiesNoEnemyIsSetUpOrDrawn) {
    // This enemy is alive and in a layer that is drawn, so its absence is due to the second
    // argument of the visit being 0.
    enemy(1, 1, 10, 10, 2);
    leave_at(2);
    visit(9, 0);
    EXPECT_EQ(calls_to(init_enemies_at).size(), 0u);
    EXPECT_EQ(calls_to(frame_code_at + 16).size(), 0u);
    EXPECT_EQ(calls_to(check_if_on_screen_at).size(), 0u);
}

TEST_F(PlayfieldVisit, OnlyTheLowByteOfRestartedCounts) {
    struct Case { uint32_t restarted; bool repeated; };
    // 0x100 is nonzero as a long but its low byte is 0, so it counts as a first visit. 0x201 has
    // the low byte 1 and counts as a repeated one, which skips the boss's animation and waits for
    // one more line event.
    for (Case k : {Case{0x100, false}, Case{0x201, true}, Case{0, false}}) {
        SetUp();
        leave_at(0);
        visit(9, 1, k.restarted);
        EXPECT_EQ(calls_to(start_boss_first_anim_at).size(), k.repeated ? 0u : 1u) << k.restarted;
        EXPECT_EQ(calls_to(wait_for_line_event_at).size(), k.repeated ? 2u : 1u) << k.restarted;
        EXPECT_EQ(calls_to(back_on_playfield_at).size(), 1u);
    }
}

TEST_F(PlayfieldVisit, ABossEntryAnimationPlaysBeforeTheFirstPicture) {
    // The double of start_boss_first_anim makes this number pending during the set-up, before the
    // first picture is drawn.
    set_answer(a_boss_animation, 14);
    slot_hit_power[0] = 3;
    leave_at(0);
    visit();
    auto back = calls_to(back_on_playfield_at);
    ASSERT_EQ(back.size(), 1u) << "not again after the first picture";
    // Offset 32 into page 1, the page not on show.
    EXPECT_EQ(back[0].args[0], 99872u) << "draw_offset pushed";
    auto played = calls_to(play_animation_at);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].args[0], 14u);
    EXPECT_EQ(pending_animation, -1);
    EXPECT_EQ(slot_hit_power[0], 0);
    std::vector<uint32_t> order;
    for (uint32_t e : entries_called())
        if (e == play_animation_at || e == draw_sprite_rle_at || e == back_on_playfield_at) order.push_back(e);
    EXPECT_EQ(order[0], back_on_playfield_at);
    EXPECT_EQ(order[1], play_animation_at);
    EXPECT_EQ(order[2], draw_sprite_rle_at);
}

TEST_F(PlayfieldVisit, TheFirstPictureDrawsLayersFiveToOneAndRecordsTheSlots) {
    // The scroll values are four times pf_x and pf_y, and a figure is placed at 4 * slot_x -
    // pf_scroll_x. Slot 1 is thus drawn at 4 * 30 - 16 = 104 across and 4 * 20 - 8 = 72 down.
    pf_scroll_x = 16;
    pf_scroll_y = 8;
    pf_x = 4;
    pf_y = 2;
    enemy(1, 1, 30, 20, 2);
    enemy(2, 2, 31, 21, 5);    // alive 2: drawn in the first picture only
    enemy(3, 1, 32, 22, 4);
    // Slot 3 is alive and in a layer that is drawn, so this byte alone keeps it out of the
    // picture.
    write8(on_screen_at + 3, 0);
    enemy(4, 1, 33, 23, 3);    // layer 3 is the hero's
    enemy(5, 0, 34, 24, 1);
    leave_at(1);
    visit();
    std::vector<uint32_t> drawn;
    for (const LoggedCall& c : logged_calls()) {
        if (c.entry == get_sprite_block_at) break;
        if (c.entry == draw_sprite_rle_at) drawn.push_back(0);
        if (c.entry >= frame_code_at && c.entry < frame_code_at + 16 * 21) {
            uint32_t s = (c.entry - frame_code_at) / 16;
            drawn.push_back(s);
            EXPECT_EQ(c.args[0], uint32_t(4 * slot_x[s] - 16));
            EXPECT_EQ(c.args[1], uint32_t(4 * slot_y[s] - 8));
            EXPECT_EQ(c.args[2], bank + 32);
            EXPECT_EQ(c.args[4], s) << "D7";
        }
    }
    // Slot 2 in layer 5 comes first, then the hero, then slot 1 in layer 2. Slot 3 is off the
    // screen, slot 4 is in the hero's layer and slot 5 is not alive.
    EXPECT_EQ(drawn, (std::vector<uint32_t>{2, 0, 1}));
    // In the frame loop slot 2 (alive 2) is not drawn.
    EXPECT_EQ(calls_to(frame_code_at + 32).size(), 1u);
    // Once in the first picture and once in frame 0. Frame 1 leaves before it draws.
    EXPECT_EQ(calls_to(frame_code_at + 16).size(), 2u);
}

TEST_F(PlayfieldVisit, AnAlarmThatCannotBeCreatedIsAFatalReport) {
    set_answer(a_alarm, uint32_t(-1));
    leave_at(0);
    // run_once takes the place of visit() because the routine does not come back from a fatal
    // report.
    std::string message = fatal_message_of([&] { run_once(drop_sprite_at); });
    EXPECT_NE(message.find("playfield alarm could not be created"), std::string::npos) << message;
}

TEST_F(PlayfieldVisit, CrouchingOnPlainGroundOpensTheSubscreen) {
    // Entry 2 of hero_actions, whose macro starts with image 6.
    write8(hero_actions.address() + 12, 0);
    // Entries are 6 bytes, so entry 2 starts at 12, with the macro pointer 2 bytes into it. Image
    // 6 is then looked up in slot_images, and 0x345678 must end up as the hero's frame.
    write32(hero_actions.address() + 14, macros_at);
    write16(macros_at, 6);
    write32(images_at + 4 * 6, 0x345678);
    set_answer(a_init_vorn, 2);
    stick_idle_count = 0;
    poke32(2, pointer_buttons.address(), 2);
    poke8(2, hero_crouching.address(), 1);
    poke32(2, stick_record.address() + 4, 0x11);
    // A macro already under way, which has to start again from 0 after the subscreen.
    poke32(2, slot_macro_index.element_address(0), 4);
    // The first read serves the set-up and the second comes after the subscreen. Halved, 90 and 70
    // give the 45 and 35 expected below.
    set_pointer_script({PointerRead{0, 60, 40, 0}, PointerRead{0, 90, 70, 0}});
    leave_at(3);
    visit(9);
    auto sub = calls_to(call_subscreen_at);
    ASSERT_EQ(sub.size(), 1u);
    // The offsets of frame 1 (page_A 1 then): page 1 was shown, page 0 drawn.
    EXPECT_EQ(sub[0].args[0], bank + 99872);
    EXPECT_EQ(sub[0].args[1], bank + 32);
    EXPECT_EQ(sub[0].args[2], 0u) << "stick_direction cleared first";
    EXPECT_EQ(sub[0].args[3], 0x11u);
    EXPECT_EQ(sub[0].args[6], 9u);
    EXPECT_EQ(pointer_x, 45);
    EXPECT_EQ(pointer_prev_y, 35);
    EXPECT_EQ(hero_crouching, 0);
    EXPECT_EQ(slot_macro_index[0], 0u);
    EXPECT_EQ(slot_frame[0], 0x345678u);
    EXPECT_EQ(calls_to(go_find_hero_action_at).size(), 1u);
    EXPECT_EQ(weapon_mode, 0u);
    EXPECT_EQ(calls_to(init_weapon_at).size(), 0u);
}

// ---- the frame ------------------------------------------------------------------

TEST_F(PlayfieldVisit, InvincibleOnAHazardTheFrameGoesOn) {
    // The kill double then clears the hazard instead of starting a burst, so the poke of frame 1
    // leads to one kill request and one sound.
    set_answer(a_invincible, 1);
    poke8(1, hero_hazard_cell.address(), 1);
    leave_at(3);
    visit();
    EXPECT_EQ(D0, exit_leave);
    EXPECT_EQ(calls_to(kill_sprite_at).size(), 1u);
    EXPECT_EQ(calls_to(play_sound_at).size(), 1u);
    EXPECT_EQ(calls_to(check_for_animations_at).size(), 0u);
    EXPECT_EQ(death_count, 0u);
    EXPECT_EQ(frames_ended(), 3u);
}

TEST_F(PlayfieldVisit, EachPressCountsOnceAndBothButtonsDoNothing) {
    // Button 1 held for frames 1-3, released in 4, both buttons in 5-6, button 2 in 7.
    for (uint32_t f : {1u, 2u, 3u}) poke32(f, pointer_buttons.address(), 1);
    poke32(4, pointer_buttons.address(), 0);
    for (uint32_t f : {5u, 6u}) poke32(f, pointer_buttons.address(), 3);
    // Going from both buttons to button 2 alone counts as a new press, although the buttons are
    // never all released in between.
    poke32(7, pointer_buttons.address(), 2);
    leave_at(8);
    visit();
    EXPECT_EQ(frames_calling(init_sword_thrust_at), 1u);
    EXPECT_EQ(during_frame(init_sword_thrust_at, 1).size(), 1u);
    EXPECT_EQ(during_frame(init_weapon_at, 1).size(), 1u) << "weapon_mode 1 of the new press";
    EXPECT_EQ(calls_to(can_open_door_at).size(), 0u);
    // The buttons are read before the leave request takes effect, so frame 8 still adds to the
    // count.
    EXPECT_EQ(button_hold_count, 2u) << "both buttons kept the count at 0; button 2 held in frames 7 and 8";
    EXPECT_EQ(weapon_mode, 2u);
    EXPECT_EQ(during_frame(init_weapon_at, 7).size(), 1u);
}

TEST_F(PlayfieldVisit, ButtonOneWhileDeadThrustsEveryFrame) {
    poke32(1, slot_alive.element_address(0), 0);
    for (uint32_t f : {1u, 2u, 3u}) poke32(f, pointer_buttons.address(), 1);
    poke32(4, pointer_buttons.address(), 0);
    leave_at(4);
    visit();
    // A living hero thrusts once for a press, as the test above shows. A dead one does so in each
    // of the three frames the button is held, and neither moves nor readies a weapon.
    EXPECT_EQ(frames_calling(init_sword_thrust_at), 3u);
    EXPECT_EQ(calls_to(init_weapon_at).size(), 0u);
    EXPECT_EQ(calls_to(move_vorn_at).size(), 0u);
}

TEST_F(PlayfieldVisit, TheFirstFrameRunsWithoutInput) {
    leave_at(2);
    visit();
    // Frame 0 of the log includes the set-up, so this also shows that no input routine is called
    // there.
    EXPECT_EQ(during_frame(check_stick_at, 0).size(), 0u);
    EXPECT_EQ(during_frame(move_vorn_at, 0).size(), 0u);
    EXPECT_EQ(during_frame(check_enemy_motion_at, 0).size(), 0u);
    EXPECT_EQ(during_frame(check_stick_at, 1).size(), 1u);
    EXPECT_EQ(during_frame(move_vorn_at, 1).size(), 1u);
    EXPECT_EQ(during_frame(check_enemy_combat_at, 1).size(), 1u);
}

TEST_F(PlayfieldVisit, AnEventAnimationWaitsForItsDelay) {
    struct Case { uint32_t delay, played_in; };
    // A delay of 0 acts like 1 and the animation plays in the frame that set it. A delay of 4 set
    // in frame 2 counts that frame too and plays in frame 2 + 4 - 1 = 5.
    for (Case k : {Case{0, 2}, Case{1, 2}, Case{4, 5}}) {
        SetUp();
        poke32(2, pending_animation.address(), 21);
        poke32(2, animation_delay.address(), k.delay);
        poke8(2, heart_gained.address(), 1);
        poke8(2, wake_slots_request.address(), 1);
        life_hearts = 3;
        leave_at(7);
        visit(17);
        ASSERT_EQ(calls_to(play_animation_at).size(), 1u) << k.delay;
        EXPECT_EQ(answer(a_played_frame), k.played_in) << k.delay;
        auto music = calls_to(start_music_at);
        // One start in the set-up and one after the animation, which must bring back the piece the
        // visit was given.
        ASSERT_EQ(music.size(), 2u);
        EXPECT_EQ(music[1].args[0], 17u) << "the visit's music";
        EXPECT_EQ(life_hearts, 4);
        EXPECT_EQ(heart_gained, 0);
        // The wake request brings slots 4 and 5 to life, though no enemy was set up in them.
        EXPECT_EQ(slot_alive[4], 1u);
        EXPECT_EQ(slot_alive[5], 1u);
        EXPECT_EQ(wake_slots_request, 0);
        EXPECT_EQ(pending_animation, -1);
        EXPECT_EQ(calls_to(end_thrust_after_anim_at).size(), 1u);
    }
}

TEST_F(PlayfieldVisit, TheDimmerSeesActivityAndItsLimit) {
    poke32(1, stick_direction.address(), 3);
    // Poked values stay until changed, so the stick has to be set back for frame 2 to test the
    // button bit alone.
    poke32(2, stick_direction.address(), 0);
    poke32(2, pointer_buttons.address(), 4);
    dark_room = 1;
    leave_at(3);
    visit();
    auto dim = calls_to(screen_dimmer_at);
    // Frames 0 to 3: the dimmer is also called in the frame that leaves, while the lantern further
    // on is not reached.
    ASSERT_EQ(dim.size(), 4u);
    EXPECT_EQ(dim[0].args[0], 0u);
    EXPECT_EQ(dim[1].args[0], 1u);
    EXPECT_EQ(dim[2].args[0], 0u) << "a button bit other than 0 and 1 is no activity";
    EXPECT_EQ(dim[3].args[0], 0u);
    EXPECT_EQ(pointer_buttons, 0u) << "masked to the two buttons";
    for (auto& c : dim) {
        EXPECT_EQ(c.args[1], 13500u);
        EXPECT_EQ(c.args[2], 0u) << "dark room";
        EXPECT_EQ(c.args[3], 1u);
        EXPECT_EQ(c.args[4], 0u);
    }
    EXPECT_EQ(calls_to(dim_lantern_at).size(), 3u) << "not in the frame that leaves";
}

TEST_F(PlayfieldVisit, TheRealDimmerDimsAfter13500IdleTicks) {
    std::vector<TestDouble> doubles;
    for (const TestDouble& d : installed)
        if (d.address != screen_dimmer_at) doubles.push_back(d);
    for (uint32_t at : {set_icf_at, gc_color_at, sattenuation_at, attenuation_at})
        doubles.push_back({at, recording_double});
    install_doubles(doubles);
    dim_counter = 13498;   // idle ticks so far
    leave_at(3);
    visit();
    // Frames 0 and 1 count to 13,500; frame 2 dims.
    EXPECT_EQ(during_frame(set_icf_at, 1).size(), 0u);
    EXPECT_FALSE(during_frame(set_icf_at, 2).empty());
    // The limit must be passed, not just reached: 13499 after frame 0, 13500 after frame 1, and
    // 13501 dims in frame 2. The count then stays there, although the dimmer is called once more
    // in frame 3.
    EXPECT_EQ(dim_counter, 13501);
}

TEST_F(PlayfieldVisit, TheHitFlashLastsSixtyFourFramesEachTime) {
    // The first period counts on from the module's value (62): frames 0 and
    // 1 flash. The second starts in frame 4 and flashes 64 frames from 0.
    struct Case { uint32_t leave_frame, count; uint8_t flashing; };
    // Leaving in frame 6 leaves two flashes counted, frames 4 and 5. Leaving in frame 67 leaves
    // 63, and the 64th in frame 67 sets the count and the flag back to 0, as seen when leaving in
    // 68.
    for (Case k : {Case{2, 0, 0}, Case{6, 2, 1}, Case{67, 63, 1}, Case{68, 0, 0}}) {
        SetUp();
        hero_flash_count = 62;
        poke8(0, no_combat.address(), 1);
        poke8(4, no_combat.address(), 1);
        leave_at(k.leave_frame);
        visit();
        EXPECT_EQ(hero_flash_count, k.count) << k.leave_frame;
        EXPECT_EQ(no_combat, k.flashing) << k.leave_frame;
        // Frame 2 lies between the two periods, so the hero is drawn plainly there and with the
        // flash in frames 1 and 4.
        if (k.leave_frame == 6) {
            EXPECT_EQ(hero_draw_count, 2u);
            EXPECT_EQ(during_frame(draw_sprite_flash_at, 1).size(), 1u);
            EXPECT_EQ(during_frame(draw_sprite_rle_at, 2).size(), 1u);
            EXPECT_EQ(during_frame(draw_sprite_flash_at, 4).size(), 1u);
        }
    }
}

TEST_F(PlayfieldVisit, AnEnemyBurstEndsWithItsEvent) {
    pf_number = 6;
    enemy(3, 1, 30, 20, 2);
    // The two pokes together are what a kill leaves behind: the enemy no longer alive and its
    // burst at the first step.
    poke32(2, slot_alive.element_address(3), 0);
    poke8(2, slot_killed_flash.element_address(3), 1);
    leave_at(6);
    visit();
    EXPECT_EQ(during_frame(burst_code_at + 32, 2).size(), 1u);
    EXPECT_EQ(during_frame(burst_code_at + 48, 3).size(), 1u);
    auto anim = calls_to(start_anim_at);
    ASSERT_EQ(anim.size(), 1u);
    EXPECT_EQ(anim[0].args[0], 6u);
    EXPECT_EQ(anim[0].args[1], 3u);
    EXPECT_EQ(anim[0].args[2], 99u);
    // The event comes when the burst has run out, not when the enemy is killed.
    EXPECT_EQ(during_frame(start_anim_at, 4).size(), 1u);
    EXPECT_EQ(slot_killed_flash[3], 0);
    // The kill moves from the burst byte to the quiet one. A later settlement can still leave the
    // item and the experience but does not start the event a second time.
    EXPECT_EQ(slot_killed_quiet[3], 1);
}

TEST_F(PlayfieldVisit, TheErasePassClearsEachFigureWhereItWasDrawn) {
    pf_x = 2;
    pf_y = 1;
    enemy(1, 1, 30, 20, 2);
    slot_image[1] = 5;
    write8(high_at + 24 + 0, 0);    // image 0 (after init) and image 5 of slot 1
    write8(low_at + 24 + 0, 0);
    // The tables hold 24 bytes per slot with one byte per image, so slot 1 with image 5 is at 24 +
    // 5. The pair 7 and 40 is the band of rows that image covers.
    write8(high_at + 24 + 5, 7);
    write8(low_at + 24 + 5, 40);
    // The enemy moves in the frame whose erase is checked. The erase must still use the old place,
    // 30 - 2 = 28, while slot_screen_x takes the new one, 35 - 2 = 33.
    poke32(1, slot_x.element_address(1), 35);
    leave_at(3);
    visit();
    std::vector<LoggedCall> erases = during_frame(erase_sprite_area_at, 1);
    ASSERT_EQ(erases.size(), 2u);
    EXPECT_EQ(erases[0].args[4], 55u) << "the hero";
    EXPECT_EQ(erases[1].args[0], 28u) << "where the first picture put it";
    EXPECT_EQ(erases[1].args[3], 7u);
    EXPECT_EQ(erases[1].args[4], 40u);
    EXPECT_EQ(slot_screen_x[1], 33);
    EXPECT_EQ(slot_present[1], 1u);
}

TEST_F(PlayfieldVisit, AGloveCountdownOfFiveRunsEffectPaletteEffectPaletteBlast) {
    // The count goes down by one per frame from frame 1, so the blast falls in frame 5 and frame 6
    // shows that nothing follows.
    poke32(1, glove_timer.address(), 5);
    poke8(1, slot_hit_power.element_address(0), 4);
    leave_at(7);
    visit();
    const uint32_t expected[] = {power_glove_effect_at, convert_palette_at, power_glove_effect_at, convert_palette_at,
                                 power_glove_blast_at};
    for (uint32_t f = 0; f < 5; f++) {
        SCOPED_TRACE(f);
        // Each frame may call just one of the three routines, so the other two are checked for
        // absence.
        for (uint32_t at : {power_glove_effect_at, convert_palette_at, power_glove_blast_at})
            EXPECT_EQ(during_frame(at, f + 1).size(), at == expected[f] ? 1u : 0u);
    }
    EXPECT_TRUE(during_frame(power_glove_effect_at, 6).empty());
    EXPECT_EQ(glove_timer, 0u);
    EXPECT_EQ(slot_hit_power[0], 0);
}

TEST_F(PlayfieldVisit, InHelpModeTheVoiceQueueGoesOnAndASkippedAnimationEndsTheHelp) {
    help_mode = 1;
    voice_queue_active = 1;
    // Two entries are queued. One finished piece takes the first, 31, and moves the pointer on by
    // one byte, so 32 is still waiting at the end.
    write8(0x0BD000, 31);
    write8(0x0BD001, 32);
    voice_queue_ptr = 0x0BD000;
    poke32(1, play_done.address(), 1);
    // The double of start_voice_over does not clear the flag. Left set, it would start the second
    // voice in the next frame.
    poke32(2, play_done.address(), 0);
    poke32(2, pending_animation.address(), 12);
    // A nonzero result stands for an animation that was skipped. No leave is scripted, so this is
    // what has to end the visit.
    set_answer(a_animation, 1);
    visit();
    EXPECT_EQ(D0, exit_leave) << "the help ends at the next frame";
    EXPECT_EQ(frames_ended(), 3u);
    auto voice = calls_to(start_voice_over_at);
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_EQ(voice[0].args[0], 31u);
    EXPECT_EQ(voice_queue_ptr, 0x0BD001u);
    EXPECT_EQ(calls_to(restart_music_at).size(), 0u);
    EXPECT_EQ(help_script_ptr, help_script_idle.address());
    EXPECT_EQ(help_done, 1);
}

TEST_F(PlayfieldVisit, ABurstIsErasedOverTheFullHeight) {
    enemy(2, 1, 30, 20, 2);
    // Slot 2, image 0. The band of 9 to 9 is easy to tell from the full height of 0 to 55.
    write8(high_at + 48, 9);
    write8(low_at + 48, 9);
    poke32(1, slot_alive.element_address(2), 0);
    poke8(1, slot_killed_flash.element_address(2), 1);
    leave_at(3);
    visit();
    auto erases = during_frame(erase_sprite_area_at, 1);
    ASSERT_EQ(erases.size(), 2u);
    EXPECT_EQ(erases[1].args[3], 0u);
    EXPECT_EQ(erases[1].args[4], 55u);
    // The enemy is erased after the hero, so its call is the last one of the frame.
    EXPECT_EQ(during_frame(erase_sprite_area_at, 0).back().args[3], 9u) << "the image's band while alive";
}

TEST_F(PlayfieldVisit, AMusicPieceThatEndedIsRestarted) {
    poke32(1, play_done.address(), 1);
    // The restart double leaves the flag alone, so it is taken back here to keep the restart to
    // one.
    poke32(2, play_done.address(), 0);
    leave_at(3);
    visit();
    EXPECT_EQ(calls_to(restart_music_at).size(), 1u);
    EXPECT_EQ(during_frame(restart_music_at, 1).size(), 1u);
}

// ---- check_for_animations -------------------------------------------------------

class PendingKills : public PlayfieldVisit {
  protected:
    static void def(uint32_t s, uint8_t item, uint8_t kind, uint8_t experience) {
        // The hero has no definition, so slot s uses entry s - 1 and s must be at least 1.
        uint32_t at = defs_at + (s - 1) * sprite_definition::size;
        write8(at + sprite_definition::item, item);
        write8(at + sprite_definition::once_only, kind);
        write8(at + sprite_definition::experience, experience);
    }
    static void anim_for(uint32_t s, int32_t anim) {
        guest_write32(answers_at + 4 * (a_anim_for_slot + s), uint32_t(anim));
    }
    // Calls the settlement directly, without a visit, so a test fills in the slot tables and kill
    // bytes itself.
    LibCall settle(uint32_t deaths) { return call(check_for_animations_at, {deaths}); }
};

TEST_F(PendingKills, EachKindOfKillIsSettledAsItShould) {
    struct Case {
        const char* what;
        uint8_t flash, quiet, item, kind;
        int32_t anim;
        uint32_t deaths;
        size_t items, experiences, events, plays, musics;
    };
    // Kinds 1 and 2 give experience, kinds 0 and 3 do not, and item 0 leaves nothing behind. A
    // burst still running triggers its event, while a quiet kill does not. With two deaths already
    // counted the animation still plays, but the music is not started again.
    const Case cases[] = {
        {"no dead enemy", 0, 0, 9, 1, 5, 0, 0, 0, 0, 0, 0},
        {"quiet kill", 0, 1, 9, 2, 5, 0, 1, 1, 0, 0, 0},
        {"burst without animation", 3, 0, 9, 1, -1, 0, 1, 1, 1, 0, 0},
        {"burst with animation", 3, 0, 0, 1, 8, 1, 0, 1, 1, 1, 1},
        {"third death", 3, 0, 9, 1, 8, 2, 1, 1, 1, 1, 0},
        {"kind 0", 0, 1, 9, 0, -1, 0, 1, 0, 0, 0, 0},
        {"kind 3", 0, 1, 9, 3, -1, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SetUp();
        current_music = 4;
        pf_number = 6;
        life_hearts = 2;
        // A heart already waiting is handed over only when an animation is played, so the life
        // count shows whether that step ran.
        heart_gained = 1;
        def(7, k.item, k.kind, 33);
        slot_x[7] = 50;
        slot_y[7] = 60;
        slot_killed_flash[7] = k.flash;
        slot_killed_quiet[7] = k.quiet;
        anim_for(7, k.anim);
        settle(k.deaths);
        EXPECT_EQ(calls_to(leave_item_at).size(), k.items) << k.what;
        EXPECT_EQ(calls_to(mark_experience_at).size(), k.experiences) << k.what;
        EXPECT_EQ(calls_to(start_anim_at).size(), k.events) << k.what;
        EXPECT_EQ(calls_to(play_animation_at).size(), k.plays) << k.what;
        EXPECT_EQ(calls_to(stop_music_at).size(), k.plays) << k.what;
        EXPECT_EQ(calls_to(start_music_at).size(), k.musics) << k.what;
        if (k.items) {
            auto c = calls_to(leave_item_at)[0];
            EXPECT_EQ(c.args[0], 9u);
            EXPECT_EQ(c.args[1], 50u);
            EXPECT_EQ(c.args[2], 60u);
        }
        if (k.experiences) {
            EXPECT_EQ(calls_to(mark_experience_at)[0].args[0], 33u) << k.what;
        }
        if (k.events) {
            EXPECT_EQ(calls_to(start_anim_at)[0].args[0], 6u);
        }
        if (k.musics) {
            EXPECT_EQ(calls_to(start_music_at)[0].args[0], 4u);
        }
        EXPECT_EQ(life_hearts, k.plays ? 3 : 2) << k.what;
        EXPECT_EQ(heart_gained, k.plays ? 0 : 1) << k.what;
        EXPECT_EQ(slot_killed_flash[7], k.flash) << "kill bytes kept";
        // Whether or not an animation was played, none may be left pending.
        EXPECT_EQ(pending_animation, -1);
    }
}

// An event killing other slots quietly: a higher slot is settled in the same pass.
uint32_t killing_event_double(uint32_t entry) {
    log_call(entry);
    // Slot 2 lies below the slot whose event is running and slot 9 above it, which shows the
    // direction of the pass.
    slot_killed_quiet[2] = 1;
    slot_killed_quiet[9] = 1;
    return pop32();
}

TEST_F(PendingKills, AHigherSlotKilledByAnEventIsSettledInTheSamePass) {
    std::vector<TestDouble> more = {{start_anim_at, killing_event_double}, {leave_item_at, recording_double},
                                    {mark_experience_at, recording_double}};
    install_doubles(more);
    // The item number equals the slot number, so the items left tell which slots were settled and
    // in what order.
    for (uint32_t s : {2u, 5u, 9u}) def(s, uint8_t(s), 0, 0);
    slot_killed_flash[5] = 1;
    settle(0);
    auto items = calls_to(leave_item_at);
    // The pass goes upwards: slot 5 triggers the event, slot 9 is still ahead and is settled, and
    // slot 2 has already been passed.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].args[0], 5u);
    EXPECT_EQ(items[1].args[0], 9u);
}

}  // namespace
