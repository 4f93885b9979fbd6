// The main menu's driver: each ending of the menu carried out (quitting, a
// new game, the help's start and its cuts, the idle demo with and without a
// press, continuing, opening again), the help's parked and topped-up items,
// and quitting with and without the given-up disc's fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/overworld/menu_support.h"

namespace {

// Results slots of the doubles below.
constexpr uint32_t animation_result = 3, delayed_wait_result = 4, background_interrupts = 5;

// Slots are 32-bit words in guest memory, so slot 3 lies 12 bytes past double_results_at. A value
// set here stays until it is overwritten, which is why reset_case zeroes the three slots named
// above.
uint32_t result_of(uint32_t slot) { return guest_read32(double_results_at + 4 * slot); }
void set_result(uint32_t slot, uint32_t value) { guest_write32(double_results_at + 4 * slot, value); }

// Doubles that answer from their results slot.
uint32_t answering(uint32_t entry, uint32_t slot) {
    // The call goes both into the log, which keeps order and arguments, and into the counters that
    // calls_counted reads. The answer goes back in D0, and popping the return address takes the
    // place of the guest routine's own return.
    log_call(entry);
    count_call(entry);
    cpu.d[0] = result_of(slot);
    return pop32();
}
uint32_t play_animation_double(uint32_t entry) { return answering(entry, animation_result); }
uint32_t delayed_wait_double(uint32_t entry) { return answering(entry, delayed_wait_result); }
// The background animation; a press during it ends the demo.
uint32_t background_double(uint32_t entry) {
    // The flag is raised before the call is logged and is not lowered here when the slot is zero,
    // so reset_case has to clear it between cases.
    if (result_of(background_interrupts) != 0) demo_interrupted = 1;
    return menu_call_double(entry);
}
// The ends of the help and the demo as they leave the modes.
uint32_t help_off_double(uint32_t entry) {
    // The real routine does not run under this double, so the modes must be cleared by hand.
    // Otherwise the driver would open the next menu with the help still on.
    help_mode = 0;
    demo_mode = 0;
    return menu_call_double(entry);
}
// Unlike the help's end, this leaves help_mode as it was.
uint32_t demo_off_double(uint32_t entry) {
    demo_mode = 0;
    return menu_call_double(entry);
}

// Runs the real menu driver with the routines it calls replaced by doubles. A test scripts the
// menu's endings and the doubles' answers, runs the driver, then checks the call log and the guest
// variables.
class MenuActions : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        install_action_doubles();
        reset_case();
    }
    // Entries named in real keep their own code instead of a double. The quitting test passes
    // quit_game_at this way, since the other tests need quit_game to be a mere logged call.
    void install_action_doubles(const std::vector<uint32_t>& real = {}) {
        install_menu_doubles({{mmenu_init_at, menu_init_double},
                              {roll_credits_at, menu_call_double},
                              {play_background_animation_at, background_double},
                              {initial_item_quantity_at, menu_call_double},
                              {initial_areas_at, menu_call_double},
                              {set_ov_help_off_at, help_off_double},
                              {set_mkt_demo_off_at, demo_off_double},
                              {play_animation_at, play_animation_double},
                              {delayed_wait_at, delayed_wait_double},
                              {pt_set_position_at, menu_call_double},
                              {abort_rtrs_at, menu_call_double},
                              {fade_out_plane_A_at, menu_call_double},
                              {lib_exit_at, menu_call_double}},
                             real);
    }
    // The state each case starts from.
    static void reset_case() {
        // Zeroing the first word empties the log. The table tests run many cases within one SetUp,
        // so without this a case would also see the calls of those before it.
        write32(call_log_at, 0);
        guest_write32(call_counts_at, 0);
        set_menu_endings({});
        for (uint32_t slot : {animation_result, delayed_wait_result, background_interrupts}) set_result(slot, 0);
        game_started = 0;
        help_mode = 0;
        demo_mode = 0;
        demo_interrupted = 0;
        mmenu_again = 0;
        // The starting values differ from what the driver writes, so a write shows: (5, 6) against
        // (128, 60), tool 4 against 99, the two cheat flags at 1 against 0, play_done at 0 against
        // 1.
        saved_cursor_x = 5;
        saved_cursor_y = 6;
        selected_tool = 4;
        all_unlocked = 1;
        undying_flag = 1;
        play_done = 0;
        help_done = 0;
    }
    // (entry, argument 1) of each call; the argument only where it matters.
    static std::vector<std::pair<uint32_t, uint32_t>> calls() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const LoggedCall& c : logged_calls()) {
            // For the other entries the logged argument is replaced by 0, so the expected lists
            // can hold {entry, 0} whatever the log picked up there.
            bool takes = c.entry == quit_game_at || c.entry == play_background_animation_at ||
                         c.entry == play_animation_at || c.entry == delayed_wait_at || c.entry == gc_show_at ||
                         c.entry == gc_hide_at || c.entry == lib_exit_at;
            out.push_back({c.entry, takes ? c.args[0] : 0});
        }
        return out;
    }
};

using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// One run of the driver. The cases fill this by position, so the four numbers after the endings
// are game_started, animation, delayed and background_press, in that order.
struct FlowCase {
    const char* what;
    // One byte of ends_ bits for each opening of the menu, in order. {ends_help, 0} means the
    // first menu starts the help and a second one ends with no bit set, so mmenu_init shows up
    // twice in the calls.
    std::vector<uint8_t> endings;
    uint8_t game_started = 0;
    // Answers for the doubles: a nonzero animation or delayed result stands for a cut during the
    // help's start, and a nonzero background_press raises demo_interrupted.
    uint32_t animation = 0, delayed = 0, background_press = 0;
    Calls calls;
    // In the table the cursor is placed in exactly those cases where game_started goes from 0 to
    // 1. A game already running, a quit, or a help or demo that is still on leaves it at (5, 6).
    uint8_t game_started_after;
    bool cursor_placed;   // saved cursor at (128, 60)
};

TEST_F(MenuActions, EachEndingOfTheMenuIsCarriedOut) {
    const uint32_t init = mmenu_init_at, credits = roll_credits_at, quit = quit_game_at,
                   background = play_background_animation_at, items = initial_item_quantity_at,
                   areas = initial_areas_at, hearts = set_life_hearts_at, show = gc_show_at,
                   help_off = set_ov_help_off_at, demo_off = set_mkt_demo_off_at, animation = play_animation_at,
                   wait = delayed_wait_at, pointer = pt_set_position_at;
    const uint32_t v = 7;   // video_path
    // Example, the introduction cut short: animation 53 answers 1, so the five-field wait is
    // skipped and the help is switched off. The menu opens again, its ending 0 counts as
    // continuing, and game_started goes from 0 to 1 with the cursor placed. With answers of 0 the
    // wait follows and the driver returns with the help on.
    const FlowCase cases[] = {
        {"quit: the credits, then the end", {ends_quit}, 1, 0, 0, 0, {{init, 0}, {credits, 0}, {quit, 0}}, 1, false},
        {"quit counts before start and help", {ends_quit | ends_start | ends_help}, 0, 0, 0, 0,
         {{init, 0}, {credits, 0}, {quit, 0}}, 0, false},
        {"a new game from the title", {ends_start}, 0, 0, 0, 0,
         {{init, 0}, {background, 0}, {items, 0}, {areas, 0}, {hearts, 0}, {show, v}}, 1, true},
        {"continue during a game", {0}, 1, 0, 0, 0, {{init, 0}, {show, v}}, 1, false},
        {"a load from the title", {0}, 0, 0, 0, 0, {{init, 0}, {show, v}}, 1, true},
        {"the help starts", {ends_help}, 0, 0, 0, 0,
         {{init, 0}, {hearts, 0}, {pointer, 0}, {animation, 53}, {wait, 5}, {show, v}}, 0, false},
        {"the help's introduction cut short", {ends_help, 0}, 0, 1, 0, 0,
         {{init, 0}, {hearts, 0}, {pointer, 0}, {animation, 53}, {help_off, 0}, {init, 0}, {show, v}}, 1, true},
        {"the help cut short in its five fields", {ends_help, 0}, 0, 0, 1, 0,
         {{init, 0}, {hearts, 0}, {pointer, 0}, {animation, 53}, {wait, 5}, {help_off, 0}, {init, 0}, {show, v}}, 1,
         true},
        {"the demo cut short in its animation", {ends_start | ends_demo | ends_again, ends_again_clear}, 0, 0, 0, 1,
         {{init, 0}, {background, 0}, {demo_off, 0}, {init, 0}, {show, v}}, 1, true},
        {"the demo's inner menu, then a press", {ends_start | ends_demo | ends_again, ends_interrupted | ends_again_clear},
         0, 0, 0, 0, {{init, 0}, {background, 0}, {init, 0}, {show, v}, {demo_off, 0}}, 0, false},
        {"the demo's inner menu without a press", {ends_start | ends_demo | ends_again, ends_again_clear}, 0, 0, 0, 0,
         {{init, 0}, {background, 0}, {init, 0}, {show, v}}, 0, false},
        {"the menu again", {ends_again, ends_again_clear}, 1, 0, 0, 0, {{init, 0}, {show, v}, {init, 0}, {show, v}}, 1,
         false},
    };
    for (const FlowCase& k : cases) {
        SCOPED_TRACE(k.what);
        // The reset must come first, since it clears the endings and result slots that the next
        // lines fill.
        reset_case();
        set_menu_endings(k.endings);
        game_started = k.game_started;
        set_result(animation_result, k.animation);
        set_result(delayed_wait_result, k.delayed);
        set_result(background_interrupts, k.background_press);
        LibCall c = run(do_mmenu_code_at);
        // The whole log is compared, so an extra call or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(calls(), k.calls);
        EXPECT_EQ(uint32_t(game_started), uint32_t(k.game_started_after));
        EXPECT_EQ(int32_t(saved_cursor_x), k.cursor_placed ? 128 : 5);
        EXPECT_EQ(int32_t(saved_cursor_y), k.cursor_placed ? 60 : 6);
        // Taken from the calls made, not from the table: the demo also has ends_start set, yet it
        // must not hand out items or clear the flags.
        const bool new_game = calls_counted(initial_item_quantity_at) != 0;
        EXPECT_EQ(uint32_t(all_unlocked), new_game ? 0u : 1u);
        EXPECT_EQ(uint32_t(undying_flag), new_game ? 0u : 1u);
        EXPECT_EQ(uint32_t(play_done), new_game ? 1u : 0u);
        // The help sets the tool to 99 too, so the value is checked just for a new game.
        if (new_game) {
            EXPECT_EQ(uint32_t(selected_tool), 99u);
        }
        const bool cut = calls_counted(set_ov_help_off_at) != 0;
        EXPECT_EQ(uint32_t(help_done), cut ? 1u : 0u);
        // The stack is back at the caller's level, so the driver removed the arguments it pushed
        // on every path taken here.
        EXPECT_EQ(A7, c.caller_sp);
        expect_menu_writes_only(c);
    }
}

TEST_F(MenuActions, TheHelpStartsWithItsStateAndCentresThePointer) {
    // These five start at the opposite of what the help must leave, so the checks below fail if
    // the driver does not write them.
    help_script_flag = 1;
    help_speaking = 1;
    pointer_buttons = 3;
    voice_queue_active = 0;
    mmenu_again = 1;
    set_menu_endings({ends_help});
    LibCall c = run(do_mmenu_code_at);
    EXPECT_EQ(uint32_t(help_mode), 1u);
    EXPECT_EQ(uint32_t(help_script_ptr), uint32_t(help_script.address()));
    EXPECT_EQ(uint32_t(voice_queue_ptr), uint32_t(help_voice_list.address()));
    EXPECT_EQ(uint32_t(help_speaking), 0u);
    EXPECT_EQ(uint32_t(help_script_flag), 0u);
    // The pointer variables are in halved units, the device call in full ones: (192, 120) here is
    // (384, 240) there. The previous position is set to the same point, so the first pass sees no
    // movement.
    EXPECT_EQ(int32_t(pointer_x), 192);
    EXPECT_EQ(int32_t(pointer_y), 120);
    EXPECT_EQ(int32_t(pointer_prev_x), 192);
    EXPECT_EQ(int32_t(pointer_prev_y), 120);
    // Here calls_to returns the logged records themselves; at(0) throws, and so fails the test, if
    // the device was never positioned.
    const LoggedCall p = calls_to(pt_set_position_at).at(0);
    EXPECT_EQ(std::vector<uint32_t>(p.args, p.args + 3), (std::vector<uint32_t>{video_path, 384, 240}));
    EXPECT_EQ(uint32_t(pointer_buttons), 0u);
    EXPECT_EQ(uint32_t(voice_queue_active), 1u);
    EXPECT_EQ(uint32_t(mmenu_again), 0u);
    EXPECT_EQ(calls_counted(mmenu_init_at), 1u) << "the help returns without opening the menu again";
    expect_menu_writes_only(c);
}

TEST_F(MenuActions, TheHelpParksTheItemsAndGivesItsEquipment) {
    // The first seven counts and the tool are the state before the help, the _after fields what
    // the player holds once it has started. tool_word is the tool byte sign-extended to 16 bits:
    // 0xF0 is parked as 0xFFF0.
    struct Case {
        uint16_t lamp, oil, ropes, bombs, rubies, upgrade1, upgrade2;
        uint8_t tool;
        uint16_t oil_after, ropes_after, bombs_after, rubies_after;
        uint16_t tool_word;
    };
    // The help raises counts to a minimum and never lowers these four: oil 3, ropes 6, bombs 3,
    // rubies 38. So 37 rubies become 38 while 100 stay 100. The lamp differs: it becomes exactly
    // 1, from 4 as well as from 0.
    for (const Case& k : {Case{4, 5, 2, 0, 100, 1, 1, 7, 5, 6, 3, 100, 7}, Case{0, 0, 9, 4, 37, 0, 2, 99, 3, 9, 4, 38, 99},
                          Case{1, 3, 6, 3, 38, 0, 0, 0xF0, 3, 6, 3, 38, 0xFFF0}}) {
        SCOPED_TRACE(testing::Message() << "oil " << k.oil << " tool " << int(k.tool));
        reset_case();
        set_menu_endings({ends_help});
        item_quantity[0] = k.lamp;
        item_quantity[19] = k.oil;
        item_quantity[8] = k.ropes;
        item_quantity[7] = k.bombs;
        item_quantity[21] = k.rubies;
        item_quantity[23] = k.upgrade1;
        item_quantity[24] = k.upgrade2;
        // Item 2 is neither parked nor topped up; the odd value shows that it is left alone.
        item_quantity[2] = 0x1234;
        selected_tool = k.tool;
        run(do_mmenu_code_at);
        // The parked order is that of items 0, 19, 8, 21, 24, 7, 23 and then the tool, not the
        // order of the fields above. The values are those from before the top-up: the first case
        // parks 2 ropes while the count goes to 6.
        const uint16_t parked[8] = {k.lamp, k.oil, k.ropes, k.rubies, k.upgrade2, k.bombs, k.upgrade1, k.tool_word};
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(uint32_t(help_saved_items[i]), uint32_t(parked[i])) << "+" << 2 * i;
        EXPECT_EQ(uint32_t(item_quantity[0]), 1u);
        EXPECT_EQ(uint32_t(item_quantity[19]), uint32_t(k.oil_after));
        EXPECT_EQ(uint32_t(item_quantity[8]), uint32_t(k.ropes_after));
        EXPECT_EQ(uint32_t(item_quantity[7]), uint32_t(k.bombs_after));
        EXPECT_EQ(uint32_t(item_quantity[21]), uint32_t(k.rubies_after));
        EXPECT_EQ(uint32_t(item_quantity[23]), 0u);
        EXPECT_EQ(uint32_t(item_quantity[24]), 0u);
        EXPECT_EQ(uint32_t(item_quantity[2]), 0x1234u);
        EXPECT_EQ(uint32_t(selected_tool), 99u);
    }
}

TEST_F(MenuActions, QuittingFadesOnlyAfterTheDiscWasGivenUp) {
    // Replaces the doubles from SetUp so that quit_game itself runs. lib_exit stays a double and
    // returns, which lets the run come back to the test.
    install_action_doubles({quit_game_at});
    // The two counts lie on either side of the threshold: 2 read errors quit without the fade, 3
    // fade plane A first.
    for (int32_t errors : {2, 3}) {
        SCOPED_TRACE(errors);
        write32(call_log_at, 0);
        read_error_count = errors;
        // The exit code differs between the two runs, so the last expected call shows that it is
        // passed on to lib_exit unchanged.
        LibCall c = run(quit_game_at, {errors == 3 ? 0u : 5u});
        Calls expected;
        if (errors == 3) expected.push_back({fade_out_plane_A_at, 0});
        expected.push_back({abort_rtrs_at, 0});
        for (int i = 0; i < 3; i++) expected.push_back({wait_for_line_event_at, 0});
        expected.push_back({gc_hide_at, video_path});
        expected.push_back({lib_exit_at, errors == 3 ? 0u : 5u});
        EXPECT_EQ(calls(), expected);
        // Three waits in a loop take its back-edge twice, and each back-edge yields once.
        EXPECT_EQ(c.yields, 2);
        expect_menu_writes_only(c);
    }
}

}  // namespace
