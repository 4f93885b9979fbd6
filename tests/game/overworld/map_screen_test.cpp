// The overworld screen: the pointer as a relative device, the edge scroll,
// the step held for five fields, choosing and the menu, the set-up in help
// mode, the colour cycling ranges of the world. The pointer device of the
// support header runs a script of per-field motions.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "game/overworld/map_screen.h"
#include "game/overworld/overworld_help.h"
#include "game/playfield/colour_cycling.h"
#include "tests/game/overworld/overworld_support.h"

namespace {

// What the menu double saw: the label index and whether the map was clean
// under hotspot 0's and 5's labels.
constexpr uint32_t menu_seen_at = 0x0F0800;

struct Field {
    int32_t dx, dy;   // device units
    uint32_t buttons;
};

class MapScreen : public OverworldTest {
  protected:
    static inline Hotspot near_spot{50, 50, 16, 8, 110, 90, 10, 20, 3};
    static inline Hotspot passed_spot{280, 40, 16, 10, 300, 80, 40, 40, 6};
    static inline Hotspot edge_spot{600, 60, 32, 20, 660, 80, 40, 60, 7};

    static bool clean_under(const Hotspot& h) {
        for (uint32_t r = 0; r < h.label_height; r++)
            for (uint32_t c = 0; c < h.label_width; c++) {
                uint32_t o = (h.label_y + r) * 704 + h.label_x + c;
                if (read8(map_at + o) != map_pattern(o)) return false;
            }
        return true;
    }
    static uint32_t menu_double(uint32_t entry) {
        log_call(entry);
        write32(menu_seen_at, uint32_t(int32_t(current_label)));
        write32(menu_seen_at + 4, clean_under(near_spot) ? 1 : 0);
        cpu.d[0] = 0;
        return pop32();
    }
    void SetUp() override {
        OverworldTest::SetUp();
        install({{do_mmenu_code_at, menu_double}});
        put_hotspot(0, near_spot, 0);
        put_hotspot(2, passed_spot, 1);
        put_hotspot(5, edge_spot, 2);
        for (uint32_t i : {0u, 2u, 5u}) area_flags[i] = 1;
        fct_B = 9;
        for (uint32_t i = 0; i < 384; i++) write8(uint32_t(palette_buffer.address()) + i, uint8_t(i * 5 + 1));
        world_cycle_first[0] = 1;
        world_cycle_count[0] = 4;
        world_cycle_period[0] = 3;
        world_cycle_first[1] = 9;
        world_cycle_count[1] = 8;
        world_cycle_period[1] = 1;
        bg_cycle_countdown[3] = 77;
        current_label = 11;
    }
    static void pointer_script(const std::vector<Field>& fields) {
        for (size_t k = 0; k < fields.size(); k++) {
            const uint32_t at = device_script_at + 12 * uint32_t(k);
            write32(at, uint32_t(fields[k].dx));
            write32(at + 4, uint32_t(fields[k].dy));
            write32(at + 8, fields[k].buttons);
        }
    }
    LibCall run(uint32_t fields) {
        LibCall c = call(scroll_world_at, {});
        expect_kept(c);
        EXPECT_TRUE(stray_writes(c).empty());
        EXPECT_EQ(read32(device_at + 8), fields) << "fields read";
        return c;
    }
};

TEST_F(MapScreen, TheCursorMeetsTheRightEdgeAndTheMapScrolls) {
    saved_cursor_x = 250;
    saved_cursor_y = 100;
    map_scroll_x = 0;
    map_scroll_y = 0;
    std::vector<Field> script(212, Field{2, 0, 0});
    for (int k = 0; k < 7; k++) script.push_back({0, 0, 0});
    script.push_back({0, 0, 1});
    pointer_script(script);
    LibCall c = run(uint32_t(script.size()));
    EXPECT_GT(c.yields, 240 * 212) << "a yield at every back-edge";
    EXPECT_EQ(D0, 7u) << "the edge hotspot's area";
    EXPECT_EQ(saved_cursor_x, 354);
    EXPECT_EQ(saved_scroll_x, 320);
    EXPECT_EQ(saved_cursor_y, 100);
    EXPECT_EQ(saved_scroll_y, 0);
    EXPECT_EQ(current_label, 5);

    // The model: 2 per field, held at 256 while the map scrolls to 320.
    std::vector<std::pair<int32_t, int32_t>> model;   // (cursor x, scroll x) after each pass
    int32_t cx = 250, sx = 0;
    for (size_t k = 0; k + 1 < script.size(); k++) {
        if (k < 212) {
            if (cx >= 256 && sx < 320) sx = std::min(sx + 2, 320);
            else cx = std::min(cx + 2, 354);
        }
        model.push_back({cx, sx});
    }
    EXPECT_EQ(model[2], (std::pair<int32_t, int32_t>{256, 0}));
    EXPECT_EQ(model[3], (std::pair<int32_t, int32_t>{256, 2}));
    EXPECT_EQ(model[162], (std::pair<int32_t, int32_t>{256, 320}));
    EXPECT_EQ(model[211], (std::pair<int32_t, int32_t>{354, 320}));

    std::vector<std::pair<int32_t, int32_t>> cursor = cursor_positions();
    ASSERT_EQ(cursor.size(), model.size() + 1);
    EXPECT_EQ(cursor[0], (std::pair<int32_t, int32_t>{500, 200})) << "the set-up, doubled";
    std::vector<LctWrite> lct = lct_writes();
    ASSERT_EQ(lct.size(), model.size() + 2);
    const uint32_t base = 0x40000000u | map_at;
    EXPECT_EQ(lct[0].page, test_lct_B0);
    EXPECT_EQ(lct[0].first, base);
    for (size_t k = 0; k < model.size(); k++) {
        SCOPED_TRACE(testing::Message() << "field " << k + 1);
        EXPECT_EQ(cursor[k + 1], (std::pair<int32_t, int32_t>{2 * model[k].first, 200}));
        EXPECT_EQ(lct[k + 1].first, base + uint32_t(model[k].second));
        EXPECT_EQ(lct[k + 1].page, k % 2 == 0 ? test_lct_B1 : test_lct_B0);
        if (HasFailure()) break;
    }
    EXPECT_EQ(lct.back().page, test_lct_B0) << "init_map when chosen";
    EXPECT_EQ(lct.back().first, base + 320);
    // The label passed on the way is gone; the chosen one stays on the map.
    EXPECT_TRUE(label_drawn(edge_spot, 2));
    EXPECT_TRUE(clean_under(passed_spot));
    call(noshow_label_at, {});
    EXPECT_TRUE(map_clean());
    // The world's ranges went into the cycling tables, countdown = period.
    EXPECT_EQ(bg_cycle_on, 1);
    EXPECT_EQ(bg_cycle_first[1], 9);
    EXPECT_EQ(bg_cycle_count[1], 8);
    EXPECT_EQ(bg_cycle_period[0], 3);
    EXPECT_EQ(bg_cycle_countdown[3], 0);
    EXPECT_TRUE(calls_to(do_mmenu_code_at).empty());
}

TEST_F(MapScreen, OneMoveHoldsSixFieldsAndTheButtonsChooseOrOpenTheMenu) {
    saved_cursor_x = 100;
    saved_cursor_y = 100;
    map_scroll_x = 0;
    map_scroll_y = 0;
    pointer_script({{0, 0, 1},     // first button, no label: nothing
                    {6, 0, 0},     // one move right: 2 now and in each of the next 5
                    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                    {0, 0, 0},     // the hold is over
                    {0, 0, 3},     // both buttons: nothing
                    {0, 0, 2},     // the menu: label off, back on after it
                    {0, 0, 1}});   // chosen
    run(11);
    EXPECT_EQ(D0, 3u);
    std::vector<std::pair<int32_t, int32_t>> cursor = cursor_positions();
    const int32_t xs[] = {100, 100, 102, 104, 106, 108, 110, 112, 112, 112, 112};
    ASSERT_EQ(cursor.size(), 11u);
    for (size_t k = 0; k < 11; k++) EXPECT_EQ(cursor[k].first, 2 * xs[k]) << "pass " << k;
    EXPECT_EQ(saved_cursor_x, 112);
    EXPECT_EQ(saved_cursor_y, 100);
    // At the menu the label was off the map and the index still named it.
    ASSERT_EQ(calls_to(do_mmenu_code_at).size(), 1u);
    EXPECT_EQ(read32(menu_seen_at), 0u);
    EXPECT_EQ(read32(menu_seen_at + 4), 1u);
    EXPECT_TRUE(label_drawn(near_spot, 0));
    // The pointer went back to rest in the first pass (no move) only.
    std::vector<uint32_t> rests = calls_to(pt_set_position_at);
    ASSERT_EQ(rests.size(), 2u) << "the set-up and the first pass";
    for (uint32_t r : rests) {
        EXPECT_EQ(logged_calls()[r].args[1], 384u);
        EXPECT_EQ(logged_calls()[r].args[2], 240u);
    }
}

TEST_F(MapScreen, TheStepsStopAtTheLimitsAndThePointerWindowRecentres) {
    saved_cursor_x = 30;
    saved_cursor_y = 84;
    map_scroll_x = 0;
    map_scroll_y = 0;
    // Up and left at the top-left with no scroll: to (20, 20), then chosen
    // on hotspot 9 there; the pointer runs out of its window on the way.
    put_hotspot(9, {0, 0, 4, 4, 18, 18, 4, 4, 12}, 0);
    area_flags[9] = 1;
    std::vector<Field> script(40, Field{-8, -8, 0});
    script.push_back({0, 0, 1});
    pointer_script(script);
    run(uint32_t(script.size()));
    EXPECT_EQ(D0, 12u);
    EXPECT_EQ(saved_cursor_x, 20);
    EXPECT_EQ(saved_cursor_y, 20);
    EXPECT_EQ(saved_scroll_y, 0);
    // The pointer (in halved units 4 a field) leaves 20..364 / 20..220 after
    // 25 fields (120 - 4k < 20): put back to rest each time.
    EXPECT_GE(calls_to(pt_set_position_at).size(), 2u);
}

TEST_F(MapScreen, AnAreaPastTheEntryRecordsIsNotChosen) {
    saved_cursor_x = 115;
    saved_cursor_y = 100;
    put_hotspot(0, {50, 50, 16, 8, 110, 90, 10, 20, 15}, 0);
    put_hotspot(1, {50, 50, 16, 8, 120, 90, 10, 20, 14}, 0);
    area_flags[1] = 1;
    pointer_script({{0, 0, 1}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
    run(5);
    EXPECT_EQ(D0, 14u);
    EXPECT_EQ(saved_cursor_x, 121) << "chosen before this pass's step";
}

TEST_F(MapScreen, HelpModeSkipsTheFirstTestOnTheIdleScriptAndSpeaksOnEndedPlays) {
    saved_cursor_x = 115;
    saved_cursor_y = 100;
    help_mode = 1;
    // The idle script ends the help at once: the menu opens in the first pass.
    write8(uint32_t(help_script_idle.address()), 255);
    help_script_ptr = uint32_t(help_script_idle.address());
    help_step_count = 0;
    write8(uint32_t(help_voice_list.address()), 41);
    voice_queue_ptr = uint32_t(help_voice_list.address());
    voice_queue_active = 1;
    play_done = 1;
    install({{do_mmenu_code_at, menu_double}, {get_input_at, quiet_double}});
    pointer_script({{0, 0, 1}});
    run(1);
    EXPECT_EQ(D0, 3u);
    EXPECT_EQ(read32(menu_seen_at), 0xFFFFFFFFu) << "no label before the first pass";
    EXPECT_EQ(help_mode, 0);
    std::vector<uint32_t> voices = calls_to(start_voice_over_at);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(logged_calls()[voices[0]].args[0], 41u);
    EXPECT_EQ(voice_queue_ptr, uint32_t(help_voice_list.address()) + 1);
    // The music was ended: restarted in the pass after the help.
    EXPECT_FALSE(calls_to(play_overworld_music_at).empty());
}

TEST_F(MapScreen, TheHelpScriptDrivesTheCursorSpeaksAndEndsInTheMenu) {
    saved_cursor_x = 170;
    saved_cursor_y = 64;
    put_hotspot(8, {180, 20, 16, 8, 180, 64, 10, 10, 6}, 5);
    area_flags[8] = 1;
    write16(overworld_command_table, uint16_t(overworld_next_voice_at - overworld_command_base));
    help_mode = 1;
    const uint8_t script[] = {0x00, 2, 0x01, 0x80, 1, 0x00, 255};
    for (uint32_t i = 0; i < sizeof script; i++) write8(uint32_t(help_script.address()) + i, script[i]);
    help_script_ptr = uint32_t(help_script.address());
    help_step_count = 0;
    write8(uint32_t(help_voice_list.address()), 41);
    write8(uint32_t(help_voice_list.address()) + 1, 42);
    voice_queue_ptr = uint32_t(help_voice_list.address());
    voice_queue_active = 1;
    play_done = 1;
    install({{do_mmenu_code_at, menu_double}, {get_input_at, quiet_double}});
    pointer_script({{0, 0, 1}});
    run(1);
    EXPECT_EQ(D0, 6u);
    EXPECT_EQ(help_mode, 0);
    EXPECT_EQ(help_done, 0);
    // The approach to (176, 60), the step "2 x right" (down, then right), the
    // voice command, an empty step, the end; the steps run on 5 fields.
    const std::pair<int32_t, int32_t> path[] = {{170, 64}, {172, 62}, {174, 60}, {176, 60}, {176, 60},
                                                {176, 62}, {178, 64}, {180, 66}, {182, 68}, {184, 70}};
    std::vector<std::pair<int32_t, int32_t>> cursor = cursor_positions();
    ASSERT_EQ(cursor.size(), std::size(path));
    for (size_t k = 0; k < cursor.size(); k++) {
        EXPECT_EQ(cursor[k].first, 2 * path[k].first) << "pass " << k;
        EXPECT_EQ(cursor[k].second, 2 * path[k].second) << "pass " << k;
    }
    // One voice-over per ended play, from the list in order.
    std::vector<uint32_t> voices = calls_to(start_voice_over_at);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(logged_calls()[voices[0]].args[0], 41u);
    EXPECT_EQ(logged_calls()[voices[1]].args[0], 42u);
    // The end opened the menu with hotspot 8's label taken off.
    ASSERT_EQ(calls_to(do_mmenu_code_at).size(), 1u);
    EXPECT_EQ(read32(menu_seen_at), 8u);
    EXPECT_TRUE(voices[1] < calls_to(do_mmenu_code_at)[0]);
}

// A state saved at the field loop's head and loaded some fields later, in a
// run that yields at every back-edge: the run goes on from the loaded state
// to the same end as the run without yields.
struct StateLoad {
    uint32_t head = 0;
    int seen = 0, save_at = 0, load_at = 0;
    GuestSnapshot saved;
};
StateLoad state_load;

void save_and_load() {
    if (cpu.pc != state_load.head) return;
    state_load.seen++;
    if (state_load.seen == state_load.save_at) state_load.saved = take_snapshot();
    if (state_load.seen == state_load.load_at) restore_snapshot(state_load.saved);
}

TEST_F(MapScreen, AStateLoadedAtAFieldWaitRunsOnToTheSameEnd) {
    saved_cursor_x = 100;
    saved_cursor_y = 100;
    pointer_script({{0, 0, 1}, {6, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                    {0, 0, 0}, {0, 0, 3}, {0, 0, 2}, {0, 0, 1}});
    const GuestSnapshot start = take_snapshot();
    LibCall c = run(11);
    const GuestSnapshot end = take_snapshot();
    // The field loop's head: the back-edge inside scroll_world taken once a pass.
    std::map<uint32_t, int> heads;
    for (uint32_t pc : c.yield_pcs)
        if (pc >= scroll_world_at && pc < get_help_instruction_at) heads[pc]++;
    for (auto [pc, n] : heads)
        if (n == 10) state_load.head = pc;
    ASSERT_NE(state_load.head, 0u);

    restore_snapshot(start);
    state_load.seen = 0;
    state_load.save_at = 4;
    state_load.load_at = 8;
    void (*service)() = yield_service;
    yield_service = save_and_load;
    const int64_t deadline = cpu.event_deadline;
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    run_guest(scroll_world_at);
    yield_service = service;
    cpu.event_deadline = deadline;
    EXPECT_EQ(state_load.seen, 14) << "four passes run again after the load";
    EXPECT_EQ(D0, end.cpu.d[0]);
    EXPECT_EQ(A7, end.cpu.a[7]);
    EXPECT_EQ(cpu.instruction_count, end.cpu.instruction_count);
    EXPECT_TRUE(changed_since(end).empty());
}

}  // namespace
