// The main menu's pages and loop: the first page of an opening, the page
// switch and its slides, every option of every page through the module's
// tables, the panel clears, the slot skipping, and the per-field loop with
// its idle demo, triggers, moves, pause and restriction.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/core/field_wait.h"
#include "tests/game/overworld/menu_support.h"
#include "tests/support/fatal_capture.h"

namespace {

// The slides as they leave the panel flags.
uint32_t slide_in_double(uint32_t entry) {
    // The real slide does not run under this double, so both flags are set here; the first-page
    // case of the page switch test starts with both at 0 and expects 1 in both afterwards.
    mmenu_panel_in = 1;
    mmenu_panel_open = 1;
    return menu_call_double(entry);
}
uint32_t roll_up_double(uint32_t entry) {
    mmenu_panel_open = 0;
    return menu_call_double(entry);
}
uint32_t roll_open_double(uint32_t entry) {
    mmenu_panel_open = 1;
    return menu_call_double(entry);
}
// mmenu_choice: the menu ends.
uint32_t leaving_choice_double(uint32_t entry) {
    // mmenu_loop runs until mmenu_leave is set, and the real mmenu_choice is not there to set it.
    // Without this write the loop tests would run on past their trigger.
    mmenu_leave = 1;
    return menu_call_double(entry);
}

// A logged call cut down to what the tests compare, so that a whole run's calls can be checked in
// order with one EXPECT_EQ.
struct Call {
    uint32_t entry;
    uint32_t arg;   // argument 1, or 0 where none is compared
    bool operator==(const Call&) const = default;
};

// gtest prints the calls of a failed comparison through this operator. Entries and arguments come
// out in hex; std::dec is put back at the end because the stream keeps its base.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << std::hex << "{0x" << c.entry << ", " << c.arg << "}" << std::dec;
}

// Runs one menu routine at a time with the routines it calls replaced by logging doubles.
// mmenu_init and mmenu_choice are not on the list of page doubles, so tests can run them directly;
// a test of a listed routine first installs the doubles again without that one.
class MainMenu : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        install_page_doubles();
    }
    // The menu's own routines doubled, all but `real`.
    void install_page_doubles(uint32_t real = 0) {
        // The entry equal to `real` is left out of the list, so that routine runs itself while its
        // neighbours stay doubled. The default 0 is there to leave none out.
        std::vector<TestDouble> d;
        for (const TestDouble& t : std::vector<TestDouble>{{new_mmenu_at, menu_call_double},
                                                           {mmenu_initial_clear_at, menu_call_double},
                                                           {mmenu_initial_draw_at, menu_call_double},
                                                           {mmenu_loop_at, menu_call_double},
                                                           {mmenu_scroll_up_at, menu_call_double},
                                                           {mmenu_scroll_down_at, slide_in_double},
                                                           {mmenu_scroll_up_intermediate_at, roll_up_double},
                                                           {mmenu_scroll_down_intermediate_at, roll_open_double},
                                                           {mmenu_clear_area_at, menu_call_double},
                                                           {mmenu_redraw_at, menu_call_double}})
            if (t.address != real) d.push_back(t);
        // This set takes the place of the one installed before it. The page switch test depends on
        // that: SetUp has doubled new_mmenu, and the second call must make it real again.
        install_menu_doubles(d);
    }
    // The calls made, with argument 1 of those that take one.
    static std::vector<Call> calls() {
        std::vector<Call> out;
        for (const LoggedCall& c : logged_calls()) {
            // For an entry not named here the argument is reported as 0, whatever was on the
            // stack. check_stick and screen_dimmer do take arguments but are not named, so
            // expected lists give them 0 and other tests check their arguments from the raw log.
            bool takes_arg = c.entry == new_mmenu_at || c.entry == load_game_from_NVR_at ||
                             c.entry == save_game_to_NVR_at || c.entry == quit_game_at || c.entry == gc_hide_at ||
                             c.entry == mmenu_choice_at;
            out.push_back({c.entry, takes_arg ? c.args[0] : 0});
        }
        return out;
    }
};

// ---- opening and page switching -------------------------------------------------------

TEST_F(MainMenu, TheOpeningChoosesItsFirstPageAndTitle) {
    struct Case {
        uint8_t no_save_space;
        int32_t read_errors;
        uint32_t page;
        bool warning;
    };
    // The cases fix the priority: no save space gives page 6 even with 3 read errors, otherwise 3
    // errors give page 4, and 2 errors are still below the limit and give page 0.
    for (const Case& k : {Case{0, 0, 0, false}, Case{0, 2, 0, false}, Case{0, 3, 4, false}, Case{1, 0, 6, true},
                          Case{1, 3, 6, true}}) {
        SCOPED_TRACE(testing::Message() << "no space " << int(k.no_save_space) << " errors " << k.read_errors);
        // Zeroing this word empties the call log, so each case compares just its own calls.
        write32(call_log_at, 0);
        no_save_space = k.no_save_space;
        read_error_count = k.read_errors;
        // The values from here on are deliberately different from those expected after the run, so
        // an assignment that mmenu_init leaves out shows up as a failure, as with font_stride
        // going from 384 to 416.
        mmenu_leave = 1;
        mmenu_saved = 1;
        mmenu_idle_count = 99;
        font_stride = 384;
        mmenu_title_color = 0;
        mmenu_page_title_color = 0;
        mmenu_text_color = 0;
        mmenu_highlight_color = 0;
        mmenu_unavailable_color = 0;
        LibCall c = run(mmenu_init_at);
        EXPECT_EQ(calls(), (std::vector<Call>{{mmenu_initial_clear_at, 0},
                                              {mmenu_initial_draw_at, 0},
                                              {gc_hide_at, video_path},
                                              {new_mmenu_at, k.page},
                                              {debounce_trig_at, 0},
                                              {mmenu_loop_at, 0},
                                              {mmenu_scroll_up_at, 0},
                                              {debounce_stick_at, 0}}));
        // new_mmenu is doubled here, so the page number has to be stored by mmenu_init itself and
        // not by the page switch.
        EXPECT_EQ(uint32_t(mmenu_page), k.page);
        EXPECT_EQ(uint32_t(mmenu_title), k.warning ? uint32_t(mmenu_warning_title) : uint32_t(mmenu_normal_title));
        EXPECT_EQ(uint32_t(mmenu_title_color), k.warning ? 27u : 28u);
        EXPECT_EQ(uint32_t(mmenu_page_title_color), 27u);
        EXPECT_EQ(uint32_t(mmenu_text_color), 64u);
        EXPECT_EQ(uint32_t(mmenu_highlight_color), 71u);
        EXPECT_EQ(uint32_t(mmenu_unavailable_color), 19u);
        EXPECT_EQ(uint32_t(font_stride), 416u);
        // mmenu_loop returns at once when it is entered with mmenu_leave set, so a flag left over
        // from the last opening has to be cleared or the menu would close unseen.
        EXPECT_EQ(uint32_t(mmenu_leave), 0u);
        EXPECT_EQ(uint32_t(mmenu_saved), 0u);
        EXPECT_EQ(uint32_t(mmenu_idle_count), 0u);
        expect_menu_writes_only(c);
    }
}

TEST_F(MainMenu, APageSwitchRollsThePanelAndPage0ForgetsTheChoices) {
    struct Case {
        const char* what;
        uint32_t argument;
        uint8_t help_done, panel_in, panel_open;
        uint32_t page, option;
        std::vector<uint32_t> slides;
    };
    // The argument 0x302 must select page 2: just its low byte counts. The slides are listed in
    // the order they happen, and the flags before the call decide whether the first one comes
    // ahead of the clear or after the redraw.
    const Case cases[] = {
        {"first page: the whole panel slides in", 0, 0, 0, 0, 0, 0, {mmenu_scroll_down_at}},
        {"switch while open: roll up and open again", 0x302, 0, 1, 1, 2, 0,
         {mmenu_scroll_up_intermediate_at, mmenu_scroll_down_intermediate_at}},
        {"rolled up: only the roll open", 5, 0, 1, 0, 5, 0, {mmenu_scroll_down_intermediate_at}},
        {"after the help: option 5", 0, 1, 1, 1, 0, 5,
         {mmenu_scroll_up_intermediate_at, mmenu_scroll_down_intermediate_at}},
    };
    // new_mmenu is the routine under test, so it must be the one left real; the slides stay
    // doubled and supply the panel flags checked at the end.
    install_page_doubles(new_mmenu_at);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        help_done = k.help_done;
        mmenu_panel_in = k.panel_in;
        mmenu_panel_open = k.panel_open;
        // Both option numbers start at 3 and the four choice flags at 1, so a reset can be told
        // from a value that was left alone.
        mmenu_option = 3;
        mmenu_shown_option = 3;
        mmenu_save_then_quit = 1;
        mmenu_quit_chosen = 1;
        mmenu_help_chosen = 1;
        mmenu_start_chosen = 1;
        LibCall c = run(new_mmenu_at, {k.argument});
        std::vector<Call> expected;
        size_t slide = 0;
        // A panel that is in and open has to be rolled up before its contents are cleared. For the
        // 0x302 case the calls are roll up, clear, redraw, roll open, debounce; with the panel out
        // or rolled up there is no slide ahead of the clear.
        if (k.panel_in && k.panel_open) expected.push_back({k.slides[slide++], 0});
        expected.push_back({mmenu_clear_area_at, 0});
        expected.push_back({mmenu_redraw_at, 0});
        while (slide < k.slides.size()) expected.push_back({k.slides[slide++], 0});
        // The stick is debounced last, after the panel is open again.
        expected.push_back({debounce_stick_at, 0});
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(uint32_t(mmenu_page), k.page);
        EXPECT_EQ(uint32_t(mmenu_option_count), uint32_t(vorn_default_menu().option_counts[k.page]));
        EXPECT_EQ(uint32_t(mmenu_option), k.option);
        // The shown option is 0 in every case, also after the help, where the option itself is 5;
        // the two may differ when new_mmenu returns.
        EXPECT_EQ(uint32_t(mmenu_shown_option), 0u);
        EXPECT_EQ(uint32_t(help_done), 0u);
        // Page 0 drops the four choices, while a switch to another page must keep them: the save
        // page still needs mmenu_save_then_quit from the save offer.
        const uint32_t kept = k.page == 0 ? 0 : 1;
        for (uint32_t flag : {uint32_t(mmenu_save_then_quit), uint32_t(mmenu_quit_chosen),
                              uint32_t(mmenu_help_chosen), uint32_t(mmenu_start_chosen)})
            EXPECT_EQ(flag, kept);
        EXPECT_EQ(uint32_t(mmenu_panel_in), 1u);
        EXPECT_EQ(uint32_t(mmenu_panel_open), 1u);
        expect_menu_writes_only(c);
    }
}

// ---- the options -------------------------------------------------------------------

struct ChoiceCase {
    // The cases below name just the members that differ from the defaults. Designated initialisers
    // have to follow the order of declaration, so moving a member here can stop the table from
    // compiling.
    const char* what;
    uint8_t page;
    // Signed, because -1 is one of the options tried; it is passed to the guest as 0xFFFFFFFF.
    int32_t option;
    // By default a game is under way, nothing has been saved and the save page was not reached by
    // way of quitting.
    uint8_t game_started = 1, saved = 0, save_then_quit = 0;
    std::array<uint8_t, 3> can_save = {0, 0, 0};
    int32_t read_errors = 0;
    std::vector<Call> calls = {};
    // Flags after: leave, quit, start, help, saved, save_then_quit.
    std::array<uint8_t, 6> flags = {0, 0, 0, 0, 0, 0};
};

// Runs the real mmenu_choice for options of each page, including option and page numbers outside
// the tables, which must make no call and change none of the six flags.
TEST_F(MainMenu, EveryOptionDoesItsPagesAction) {
    const uint32_t nm = new_mmenu_at, load = load_game_from_NVR_at, save = save_game_to_NVR_at, quit = quit_game_at;
    const uint32_t hearts = set_life_hearts_at;
    // Quitting from page 0 goes to page 4, the save offer, just when a game is running, nothing is
    // saved yet and some slot can take a save; otherwise it goes to page 5. On pages 1 and 2
    // option n stands for slot n + 1, so option 2 loads slot 3. With 3 read errors quit_game is
    // called after the save and before the return to page 0.
    const ChoiceCase cases[] = {
        {.what = "start on the title", .page = 0, .option = 0, .game_started = 0, .flags = {1, 0, 1, 0, 0, 0}},
        {.what = "continue a game", .page = 0, .option = 0, .flags = {1, 0, 0, 0, 0, 0}},
        {.what = "to restore", .page = 0, .option = 1, .calls = {{nm, 1}}},
        {.what = "to save", .page = 0, .option = 2, .calls = {{nm, 2}}},
        {.what = "to new game", .page = 0, .option = 3, .calls = {{nm, 3}}},
        {.what = "quit on the title", .page = 0, .option = 4, .game_started = 0, .can_save = {1, 1, 1},
         .calls = {{nm, 5}}},
        {.what = "quit after a save", .page = 0, .option = 4, .saved = 1, .can_save = {1, 1, 1}, .calls = {{nm, 5}},
         .flags = {0, 0, 0, 0, 1, 0}},
        {.what = "quit with slot 2 free", .page = 0, .option = 4, .can_save = {0, 1, 0}, .calls = {{nm, 4}}},
        {.what = "quit with no slot", .page = 0, .option = 4, .calls = {{nm, 5}}},
        {.what = "help", .page = 0, .option = 5, .flags = {1, 0, 0, 1, 0, 0}},
        {.what = "page 0 option 6", .page = 0, .option = 6},
        {.what = "page 0 option -1", .page = 0, .option = -1},
        {.what = "restore slot 1", .page = 1, .option = 0, .calls = {{load, 1}, {hearts, 0}}, .flags = {1, 0, 0, 0, 0, 0}},
        {.what = "restore slot 3", .page = 1, .option = 2, .calls = {{load, 3}, {hearts, 0}}, .flags = {1, 0, 0, 0, 0, 0}},
        {.what = "restore back", .page = 1, .option = 3, .calls = {{nm, 0}}},
        {.what = "restore option 4", .page = 1, .option = 4},
        {.what = "save slot 2", .page = 2, .option = 1, .calls = {{save, 2}, {nm, 0}}, .flags = {0, 0, 0, 0, 1, 0}},
        {.what = "save then quit", .page = 2, .option = 1, .save_then_quit = 1, .calls = {{save, 2}},
         .flags = {1, 1, 0, 0, 1, 1}},
        {.what = "save with the disc given up", .page = 2, .option = 0, .read_errors = 3,
         .calls = {{save, 1}, {quit, 0}, {nm, 0}}, .flags = {0, 0, 0, 0, 1, 0}},
        {.what = "save back", .page = 2, .option = 3, .calls = {{nm, 0}}},
        {.what = "save back, disc given up", .page = 2, .option = 3, .read_errors = 3, .calls = {{quit, 0}, {nm, 0}}},
        {.what = "start a new game", .page = 3, .option = 0, .flags = {1, 0, 1, 0, 0, 0}},
        {.what = "new game back", .page = 3, .option = 1, .calls = {{nm, 0}}},
        {.what = "save first", .page = 4, .option = 0, .calls = {{nm, 2}}, .flags = {0, 0, 0, 0, 0, 1}},
        {.what = "quit without saving", .page = 4, .option = 1, .flags = {1, 1, 0, 0, 0, 0}},
        {.what = "quit, disc given up", .page = 4, .option = 1, .read_errors = 3, .calls = {{quit, 0}},
         .flags = {1, 1, 0, 0, 0, 0}},
        {.what = "save offer back", .page = 4, .option = 2, .calls = {{nm, 0}}},
        {.what = "save offer option 3", .page = 4, .option = 3},
        {.what = "quit", .page = 5, .option = 0, .flags = {1, 1, 0, 0, 0, 0}},
        {.what = "quit back", .page = 5, .option = 1, .calls = {{nm, 0}}},
        {.what = "no room: quit", .page = 6, .option = 1, .flags = {1, 1, 0, 0, 0, 0}},
        {.what = "no room option 2", .page = 6, .option = 2},
        {.what = "page 7", .page = 7, .option = 0},
        {.what = "page 255", .page = 255, .option = 0},
    };
    for (const ChoiceCase& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        mmenu_page = k.page;
        game_started = k.game_started;
        mmenu_saved = k.saved;
        mmenu_save_then_quit = k.save_then_quit;
        for (uint32_t i = 0; i < 3; i++) slot_can_save[i] = k.can_save[i];
        read_error_count = k.read_errors;
        mmenu_leave = 0;
        mmenu_quit_chosen = 0;
        mmenu_start_chosen = 0;
        mmenu_help_chosen = 0;
        // A load from the restore page must set the lantern to 0, so it starts at 7; for every
        // other case the 7 has to survive.
        lantern_level = 7;
        LibCall c = run(mmenu_choice_at, {uint32_t(k.option)});
        EXPECT_EQ(calls(), k.calls);
        // The order matches the flags member of ChoiceCase: leave, quit, start, help, saved,
        // save_then_quit.
        const std::array<uint8_t, 6> flags = {mmenu_leave,       mmenu_quit_chosen, mmenu_start_chosen,
                                              mmenu_help_chosen, mmenu_saved,       mmenu_save_then_quit};
        EXPECT_EQ(flags, k.flags);
        EXPECT_EQ(int32_t(lantern_level), k.page == 1 && k.option < 3 ? 0 : 7);
        // The guest stack must be level again and the frame pointer A6 unchanged, also for the
        // page and option numbers that lead to no action.
        EXPECT_EQ(A7, c.caller_sp);
        EXPECT_EQ(A6, c.before.a[6]);
        expect_menu_writes_only(c);
    }
}

TEST_F(MainMenu, NoRoomsContinueGivesWayToTheNormalMenu) {
    mmenu_page = 6;
    no_save_space = 1;
    // This is the state the opening leaves when there is no save space: warning title in colour
    // 27. The choice has to undo both.
    mmenu_title = mmenu_warning_title;
    mmenu_title_color = 27;
    LibCall c = run(mmenu_choice_at, {0});
    // The panel goes up before the screen is cleared and drawn again with the normal title, and
    // page 0 is opened last. The menu is not left in between, so mmenu_leave stays 0.
    EXPECT_EQ(calls(), (std::vector<Call>{{mmenu_scroll_up_at, 0},
                                          {mmenu_initial_clear_at, 0},
                                          {mmenu_initial_draw_at, 0},
                                          {new_mmenu_at, 0}}));
    EXPECT_EQ(uint32_t(no_save_space), 0u);
    EXPECT_EQ(uint32_t(mmenu_title), uint32_t(mmenu_normal_title));
    EXPECT_EQ(uint32_t(mmenu_title_color), 28u);
    EXPECT_EQ(uint32_t(mmenu_leave), 0u);
    expect_menu_writes_only(c);
}

TEST_F(MainMenu, AFailedSaveOrLoadIsLoggedAndTheMenuGoesOn) {
    // The word at +8 is what the doubled save returns and the one at +4 what the doubled load
    // returns. 0x3002 appears in the log in decimal, as 3 * 4096 + 2 = 12290.
    guest_write32(double_results_at + 8, 99);
    guest_write32(double_results_at + 4, 0x3002);
    LogCapture log;
    mmenu_page = 2;
    run(mmenu_choice_at, {2});
    // An error from the save is logged, but the saved flag is set just as after a save that
    // worked; the load below likewise still sets mmenu_leave.
    EXPECT_EQ(uint32_t(mmenu_saved), 1u);
    EXPECT_NE(log.text().find("saving to slot 3 failed (error 99)"), std::string::npos) << log.text();
    mmenu_page = 1;
    run(mmenu_choice_at, {1});
    EXPECT_EQ(uint32_t(mmenu_leave), 1u);
    EXPECT_NE(log.text().find("loading slot 2 failed (error 12290)"), std::string::npos) << log.text();
}

// ---- the clears ------------------------------------------------------------------------

TEST_F(MainMenu, TheClearsFillThePanelAndItsOptionArea) {
    // Without the page doubles the two clears run themselves, and the buffer clear and line
    // drawing they call are logged.
    install_menu_doubles();
    LibCall c = run(mmenu_initial_clear_at);
    std::vector<LoggedCall> log = logged_calls();
    // One buffer clear comes first, then 192 horizontal lines, one for each row of the panel.
    ASSERT_EQ(log.size(), 1u + 192u);
    EXPECT_EQ(log[0].entry, clear_buffer_416x240_at);
    EXPECT_EQ(log[0].args[0], menu_panel_buffer);
    for (uint32_t i = 1; i < log.size(); i++) {
        // Log entry 0 is the buffer clear, so the lines start at index 1: entry 1 is row 21 and
        // entry 192 is row 212.
        uint32_t y = 20 + i;
        EXPECT_EQ(std::vector<uint32_t>(log[i].args, log[i].args + 6),
                  (std::vector<uint32_t>{53, y, 326, y, 20, menu_panel_buffer}));
    }
    EXPECT_EQ(uint32_t(text_buffer), 0x00300000u);
    expect_menu_writes_only(c);

    // The option area starts below the page title, so its top row moves with the font height:
    // height 27 gives rows 52 to 210, 159 lines, and height 30 gives rows 55 to 210, 156 lines.
    for (uint32_t height : {27u, 30u}) {
        SCOPED_TRACE(height);
        write32(call_log_at, 0);
        font_height = height;
        LibCall a = run(mmenu_clear_area_at);
        std::vector<LoggedCall> lines = calls_to(draw_line_at);
        ASSERT_EQ(lines.size(), 210 - (height + 25) + 1);
        for (uint32_t i = 0; i < lines.size(); i++) {
            uint32_t y = height + 25 + i;
            EXPECT_EQ(std::vector<uint32_t>(lines[i].args, lines[i].args + 6),
                      (std::vector<uint32_t>{66, y, 318, y, 20, menu_panel_buffer}));
        }
        EXPECT_EQ(uint32_t(text_buffer), 0x00300000u);
        expect_menu_writes_only(a);
    }
}

// ---- slot skipping --------------------------------------------------------------------

TEST_F(MainMenu, CanSaveRestoreSkipsTheSlotsThatCannotBeChosen) {
    install_menu_doubles();
    struct Case {
        const char* what;
        uint8_t page, option;
        std::array<uint8_t, 4> empty, can_save;
        uint32_t direction;
        uint32_t result;
        uint8_t option_after;
    };
    // can_save_restore does not put the option on the slot it finds but one step short of it, and
    // the caller then takes that step. Down from option 1 with slot index 2 empty, it returns 1
    // and leaves option 2, and the step leads to 3, the back option. When nothing can be chosen it
    // returns 0 and leaves the option as it was. Just the low byte of the direction counts: 0x1FF
    // is taken as -1.
    const Case cases[] = {
        {"page 0", 0, 2, {}, {}, 1, 1, 2},
        {"restore: down over an empty slot to back", 1, 1, {1, 0, 1, 0}, {}, 1, 1, 2},
        {"restore: nothing above", 1, 1, {1, 0, 1, 0}, {}, uint32_t(-1), 0, 1},
        {"restore: the next slot", 1, 0, {0, 0, 1, 0}, {}, 1, 1, 0},
        {"save: up from back to slot 3", 2, 3, {}, {0, 0, 1, 1}, 0x1FF, 1, 3},
        {"save: nothing above slot 3", 2, 2, {}, {0, 0, 1, 1}, 0xFFFFFFFF, 0, 2},
        {"save: up over two slots", 2, 3, {}, {1, 0, 0, 1}, uint32_t(-1), 1, 1},
        {"save: nothing below back", 2, 3, {}, {1, 1, 1, 1}, 1, 0, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mmenu_page = k.page;
        // The restore and save pages have three slots and the back option, so index 3 of both
        // arrays stands for back and must be marked as usable for the search to stop there.
        mmenu_option_count = k.page == 0 ? 6 : 4;
        mmenu_option = k.option;
        for (uint32_t i = 0; i < 4; i++) {
            slot_empty[i] = k.empty[i];
            slot_can_save[i] = k.can_save[i];
        }
        LibCall c = run(can_save_restore_at, {k.direction});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(uint32_t(mmenu_option), uint32_t(k.option_after));
        // The result is in D0; D2 to D7 must come back unchanged for the caller, and D1 is left
        // unchecked.
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        expect_menu_writes_only(c);
    }
}

// ---- the loop ---------------------------------------------------------------------------

class MenuLoop : public MainMenu {
  protected:
    void SetUp() override {
        MainMenu::SetUp();
        // This replaces the page doubles, so mmenu_loop and the slot search run for real. The
        // choice is doubled to end the loop, and the highlight drawing to record what would be
        // drawn.
        install_menu_doubles({{mmenu_choice_at, leaving_choice_double}, {mmenu_highlight_option_at, menu_call_double}});
        mmenu_page = 0;
        mmenu_option_count = 6;
        mmenu_option = 0;
        // Equal to mmenu_option, so there is no highlight to redraw until a reading moves it.
        mmenu_shown_option = 0;
        mmenu_leave = 0;
        // With a game started the idle count does not advance, so tests that are not about the
        // demo cannot run into it.
        game_started = 1;
        demo_mode = 0;
        play_done = 0;
    }
    // The readings, then a press of button 1 that ends the menu.
    static void readings_then_trigger(std::vector<StickReading> readings) {
        // A reading is a direction and the button bits. Readings are used up one at a time, by
        // passes and by the pause after a move alike, so a script needs an extra reading after
        // each move.
        readings.push_back({0, 1});
        set_stick_script(readings);
    }
    // Each pair is an option and its colour: 71 for the highlight, 64 for plain text. The loop
    // draws the new option first and then the one it leaves.
    static std::vector<std::vector<uint32_t>> highlights() {
        std::vector<std::vector<uint32_t>> out;
        for (const LoggedCall& c : calls_to(mmenu_highlight_option_at)) out.push_back({c.args[0], c.args[1]});
        return out;
    }
};

TEST_F(MenuLoop, ALoopEnteredWithLeaveSetReturnsAtOnce) {
    // The flag is tested before the first pass, so there is not even a field wait or a stick
    // reading.
    mmenu_leave = 1;
    LibCall c = run(mmenu_loop_at);
    EXPECT_TRUE(logged_calls().empty());
    expect_menu_writes_only(c);
}

TEST_F(MenuLoop, TheIdleDemoStartsOnPass1400BeforeItsFieldWait) {
    game_started = 0;
    mmenu_idle_count = 0;
    demo_input_ptr = 0;
    LibCall c = run(mmenu_loop_at);
    // The count goes up at the start of a pass and is compared before the wait, so pass 1,400
    // starts the demo without waiting: 1,399 waits and as many stick readings.
    EXPECT_EQ(calls_counted(wait_for_line_event_at), 1399u);
    EXPECT_EQ(calls_counted(check_stick_at), 1399u);
    EXPECT_EQ(calls_counted(mmenu_choice_at), 0u);
    EXPECT_EQ(uint32_t(mmenu_idle_count), 1400u);
    EXPECT_EQ(uint32_t(demo_mode), 1u);
    EXPECT_EQ(uint32_t(demo_interrupted), 0u);
    // The demo leaves the menu with the same flags as a chosen start, without mmenu_choice being
    // called; mmenu_again is set as well.
    EXPECT_EQ(uint32_t(mmenu_again), 1u);
    EXPECT_EQ(uint32_t(mmenu_start_chosen), 1u);
    EXPECT_EQ(uint32_t(mmenu_leave), 1u);
    EXPECT_EQ(uint32_t(demo_input_ptr), uint32_t(demo_record.address()));
    expect_menu_writes_only(c);
}

TEST_F(MenuLoop, InputRestartsTheIdleCountAndAGameNeverAdvancesIt) {
    // The title: a move on pass 3 starts the count again, so the demo comes
    // 1,400 passes after it.
    game_started = 0;
    mmenu_idle_count = 0;
    set_stick_script({{0, 0}, {0, 0}, {2, 0}, {4, 0}});
    run(mmenu_loop_at);
    EXPECT_EQ(uint32_t(demo_mode), 1u);
    // The four scripted passes wait one field each. Direction 2 moves nothing but counts as input;
    // direction 4 makes the move and adds 25 fields. The count then starts from 0, and 1,399 more
    // waits pass before the demo.
    EXPECT_EQ(calls_counted(wait_for_line_event_at), 4u + 25u + 1399u) << "the move's pause included";

    // During a game the count stays: a count of 1399 does not start the demo.
    guest_write32(call_counts_at, 0);
    game_started = 1;
    demo_mode = 0;
    mmenu_leave = 0;
    mmenu_start_chosen = 0;
    // One pass short of the demo: if the count advanced during a game, the first pass would reach
    // 1,400.
    mmenu_idle_count = 1399;
    readings_then_trigger({{0, 0}, {0, 0}});
    run(mmenu_loop_at);
    EXPECT_EQ(uint32_t(demo_mode), 0u);
    EXPECT_EQ(calls_counted(mmenu_choice_at), 1u);
    EXPECT_EQ(uint32_t(mmenu_idle_count), 0u) << "the trigger";
}

TEST_F(MenuLoop, OneButtonTriggersTheHighlightedOptionAndBothDoNot) {
    for (uint32_t button : {1u, 2u}) {
        SCOPED_TRACE(button);
        write32(call_log_at, 0);
        mmenu_leave = 0;
        mmenu_option = 3;
        mmenu_shown_option = 3;
        set_stick_script({{0, button}});
        LibCall c = run(mmenu_loop_at);
        std::vector<Call> got = calls();
        // The press is debounced before the choice is made, and the choice gets the highlighted
        // option as its argument.
        std::vector<Call> expected = {{wait_for_line_event_at, 0}, {check_stick_at, 0}, {screen_dimmer_at, 0},
                                      {debounce_trig_at, 0},       {mmenu_choice_at, 3}};
        EXPECT_EQ(got, expected);
        expect_menu_writes_only(c);
    }
    // Both buttons: the pass goes on with the stick (down), then a trigger.
    write32(call_log_at, 0);
    mmenu_leave = 0;
    mmenu_option = 0;
    mmenu_shown_option = 0;
    // Buttons 3 means bits 0 and 1 together, which is no trigger, so the stick's 4 moves from
    // option 0 to 1. The pause uses up {0, 0} and the added press then chooses option 1, with the
    // single debounce belonging to that press.
    readings_then_trigger({{4, 3}, {0, 0}});
    run(mmenu_loop_at);
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(calls_to(debounce_trig_at).size(), 1u);
}

TEST_F(MenuLoop, AMoveRedrawsTwoOptionsAndPauses25Fields) {
    // Each move's pause takes one reading of its own (the {0, 0} after it).
    readings_then_trigger({{4, 0}, {0, 0}, {3, 0}, {0, 0}, {8, 0}, {0, 0}, {2, 0}, {6, 0}});
    LibCall c = run(mmenu_loop_at);
    // Directions 4 and 3 move down, 0 to 1 to 2, and 8 moves up to 1. Directions 2 and 6 do
    // nothing, so they draw nothing and cost no pause.
    EXPECT_EQ(highlights(), (std::vector<std::vector<uint32_t>>{{1, 71}, {0, 64}, {2, 71}, {1, 64}, {1, 71}, {2, 64}}));
    // Six passes, three moves of 25 fields each and a stick reading after each pause.
    EXPECT_EQ(calls_counted(wait_for_line_event_at), 6u + 3u * 25u);
    // Nine readings in all: six passes, counting the one with the trigger, and one at the end of
    // each of the three pauses. That is the whole script.
    EXPECT_EQ(calls_counted(check_stick_at), 6u + 3u);
    EXPECT_EQ(uint32_t(mmenu_shown_option), 1u);
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{1}));
    EXPECT_GT(c.yields, 0);
    expect_menu_writes_only(c);
}

TEST_F(MenuLoop, TheHighlightDoesNotWrap) {
    mmenu_option = 0;
    mmenu_shown_option = 0;
    // None of these moves the highlight from option 0, so no pause takes a reading and each one
    // gets a pass of its own.
    readings_then_trigger({{8, 0}, {1, 0}, {7, 0}});
    run(mmenu_loop_at);
    EXPECT_TRUE(highlights().empty());
    write32(call_log_at, 0);
    mmenu_leave = 0;
    // The last of six options, where the down directions must stop instead of going back to 0.
    mmenu_option = 5;
    mmenu_shown_option = 5;
    readings_then_trigger({{4, 0}, {5, 0}});
    run(mmenu_loop_at);
    EXPECT_TRUE(highlights().empty());
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{5}));
}

TEST_F(MenuLoop, MovesOnTheRestoreAndSavePagesSkipUnusableSlots) {
    // Restore: slot 1 empty, slot 2 saved, slot 3 empty; from option 1.
    mmenu_page = 1;
    mmenu_option_count = 4;
    mmenu_option = 1;
    mmenu_shown_option = 1;
    for (uint32_t i = 0; i < 4; i++) slot_empty[i] = i == 0 || i == 2 ? 1 : 0;
    // Up from option 1 finds slot index 0 empty and does nothing, so it takes no pause. Down skips
    // index 2 and lands on 3, and the {0, 0} is for the pause after that move.
    readings_then_trigger({{8, 0}, {4, 0}, {0, 0}});
    run(mmenu_loop_at);
    EXPECT_EQ(highlights(), (std::vector<std::vector<uint32_t>>{{3, 71}, {1, 64}}));
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{3}));

    // Save: only slot 3; from back up to slot 3, and no further.
    write32(call_log_at, 0);
    mmenu_leave = 0;
    mmenu_page = 2;
    mmenu_option = 3;
    mmenu_shown_option = 3;
    for (uint32_t i = 0; i < 4; i++) slot_can_save[i] = i >= 2 ? 1 : 0;
    // The first 8 goes from back to index 2 and its pause takes the {0, 0}. The second finds
    // indexes 1 and 0 unusable, so option 2 is still highlighted when the press comes.
    readings_then_trigger({{8, 0}, {0, 0}, {8, 0}});
    run(mmenu_loop_at);
    EXPECT_EQ(highlights(), (std::vector<std::vector<uint32_t>>{{2, 71}, {3, 64}}));
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{2}));
}

TEST_F(MenuLoop, TheSaveOffersBackIsOutOfReachWhileTheDiscIsGivenUp) {
    // Three errors are the limit and two are still below it. The same reading moves from option 1
    // to back, option 2, with 2 errors and is ignored with 3.
    for (int32_t errors : {3, 2}) {
        SCOPED_TRACE(errors);
        write32(call_log_at, 0);
        mmenu_leave = 0;
        mmenu_page = 4;
        mmenu_option_count = 3;
        mmenu_option = 1;
        mmenu_shown_option = 1;
        read_error_count = errors;
        readings_then_trigger({{4, 0}, {0, 0}});
        run(mmenu_loop_at);
        EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{errors == 3 ? 1u : 2u}));
        EXPECT_EQ(highlights().size(), errors == 3 ? 0u : 2u);
        std::vector<LoggedCall> dimmer = calls_to(screen_dimmer_at);
        ASSERT_FALSE(dimmer.empty());
        // The third argument of the dimmer follows the same limit: 0 once 3 errors have been
        // counted, 1 before that.
        EXPECT_EQ(dimmer[0].args[2], errors == 3 ? 0u : 1u);
    }
}

TEST_F(MenuLoop, TheDimmerSeesActivityAndTheMusicRestartsOutsideTheDemo) {
    // Stick at rest with button 3 only (bits 0 and 1 clear): no activity and
    // the buttons cleared; a stick direction of no move counts as activity.
    game_started = 0;
    // The doubled music routine does not clear play_done, so the music is started again on each of
    // the four passes.
    play_done = 1;
    readings_then_trigger({{0, 4}, {2, 0}, {0, 0}});
    run(mmenu_loop_at);
    std::vector<LoggedCall> dimmer = calls_to(screen_dimmer_at);
    ASSERT_EQ(dimmer.size(), 4u);
    // One value for each pass: button 3 alone is no activity, direction 2 is, rest is not, and the
    // closing press is.
    const uint32_t activity[4] = {0, 1, 0, 1};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(std::vector<uint32_t>(dimmer[i].args, dimmer[i].args + 5),
                  (std::vector<uint32_t>{activity[i], 54000, 1, 1, 1}))
            << i;
    EXPECT_EQ(calls_to(play_overworld_music_at).size(), 4u);

    // In the demo the music is left alone and the idle count does not move.
    write32(call_log_at, 0);
    mmenu_leave = 0;
    demo_mode = 1;
    // In the demo neither the passes nor the move and the press may touch the count, whereas in a
    // game a press sets it to 0.
    mmenu_idle_count = 1399;
    readings_then_trigger({{4, 0}, {0, 0}});
    run(mmenu_loop_at);
    EXPECT_TRUE(calls_to(play_overworld_music_at).empty());
    EXPECT_EQ(uint32_t(mmenu_idle_count), 1399u);
    EXPECT_EQ(uint32_t(demo_mode), 1u);
}

TEST_F(MenuLoop, AnInterruptedDemoHandsTheMenuToThePlayer) {
    game_started = 0;
    demo_mode = 1;
    // The demo test above keeps demo_mode at 1 to the end; it is this flag that makes the loop
    // drop it, and the loop clears the flag along with it.
    demo_interrupted = 1;
    mmenu_idle_count = 500;
    readings_then_trigger({});
    run(mmenu_loop_at);
    EXPECT_EQ(uint32_t(demo_mode), 0u);
    EXPECT_EQ(uint32_t(demo_interrupted), 0u);
    EXPECT_EQ(uint32_t(mmenu_idle_count), 0u);
}

TEST_F(MenuLoop, DirectionCodesBeyondTheTableDoNotMove) {
    // The whole word is compared, without a sign or a cut to the low part: 0x80000004 ends in 4,
    // which alone would be a move down.
    readings_then_trigger({{9, 0}, {0x80000004u, 0}});
    run(mmenu_loop_at);
    EXPECT_TRUE(highlights().empty());
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{0}));
}

TEST_F(MenuLoop, ThePauseIs25FieldsAndOneStickReading) {
    LibCall c = run(wait_for_menu_option_at);
    std::vector<LoggedCall> log = logged_calls();
    ASSERT_EQ(log.size(), 26u);
    for (uint32_t i = 0; i < 25; i++) EXPECT_EQ(log[i].entry, wait_for_line_event_at);
    EXPECT_EQ(log[25].entry, check_stick_at);
    // check_stick gets the address of stick_direction as its first argument, so the reading that
    // ends the pause is written there.
    EXPECT_EQ(log[25].args[0], uint32_t(stick_direction.address()));
    EXPECT_EQ(c.yields, 24);
    expect_menu_writes_only(c);
}

}  // namespace

namespace {

// ---- a yield storm with a state save and load --------------------------------------

// The field signal comes at every fourth yield; the state is saved at the
// first yield inside a field wait after yield 40.
int storm_yields;
// Set while a state is still to be saved and cleared once it has been, so that later yields do not
// overwrite it. The test also reads it to see that a save took place.
bool storm_saving;
GuestSnapshot storm_save;
// The yield count at the time of the save. It lives outside the guest, so the snapshot does not
// hold it, and the second run needs it to keep the field signal on the same yields.
int storm_save_yields;

// Stands in for yield_service during the storm. The signal is set before the state is taken, so if
// the saving yield is a fourth one the snapshot already contains it.
void storm_service() {
    storm_yields++;
    if (storm_yields % 4 == 0) line_event = 1;
    // Being past yield 40 is not enough: the pc must also be at the test inside the field wait, so
    // the save comes in the middle of a wait.
    if (storm_saving && storm_yields > 40 && cpu.pc == wait_for_line_event_test_at) {
        storm_save = take_snapshot();
        storm_save_yields = storm_yields;
        storm_saving = false;
    }
}

// Resumes a loaded state: puts back the stack word that the run's sentinel
// push covered and goes on at the saved pc.
uint32_t resume_pc, resume_word;
uint32_t resume_double(uint32_t) {
    // run_guest has just pushed its sentinel over this stack word, and the resumed code still
    // needs the old value. Returning the saved pc then sends the guest on from where it was saved.
    write32(cpu.a[7], resume_word);
    return resume_pc;
}

TEST_F(MenuLoop, AYieldStormRunAndARunFromAStateSavedAtAFieldWaitEndAlike) {
    // wait_for_line_event is left real here, because the state is saved at a yield inside it.
    // roll_credits just lends its address, as an entry through which resume_double can be run.
    install_menu_doubles({{mmenu_choice_at, leaving_choice_double},
                          {mmenu_highlight_option_at, menu_call_double},
                          {roll_credits_at, resume_double}},
                         {wait_for_line_event_at});
    // The moves go 0 to 1, 1 to 2 and back to 1, each followed by a reading for its pause.
    // Direction 2 and both buttons together do nothing, and the press added at the end chooses
    // option 1.
    readings_then_trigger({{4, 0}, {0, 0}, {2, 0}, {4, 0}, {0, 0}, {8, 0}, {0, 0}, {0, 3}});
    line_event = 0;
    void (*saved_service)() = yield_service;
    const int64_t saved_deadline = cpu.event_deadline;
    yield_service = storm_service;
    // The lowest possible deadline counts as passed at every check, so the guest yields as often
    // as it can.
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    storm_yields = 0;
    storm_saving = true;
    const uint32_t caller_sp = A7;
    run_guest(mmenu_loop_at);
    ASSERT_FALSE(storm_saving) << "no yield inside a field wait";
    EXPECT_EQ(A7, caller_sp);
    // The end of the undisturbed run, registers and memory, is kept as the measure for the resumed
    // one. It has to be taken before the saved state is loaded over it.
    GuestSnapshot storm_end = take_snapshot();
    const int total_yields = storm_yields;
    EXPECT_EQ(highlights(), (std::vector<std::vector<uint32_t>>{{1, 71}, {0, 64}, {2, 71}, {1, 64}, {1, 71}, {2, 64}}));
    EXPECT_EQ(args_of(mmenu_choice_at, 1), (std::vector<uint32_t>{1}));

    // The saved state loaded and run on: the same end, yield for yield.
    restore_snapshot(storm_save);
    storm_yields = storm_save_yields;
    resume_pc = cpu.pc;
    // The word at the top of the saved stack is kept and A7 raised by 4, so that the sentinel
    // pushed by run_guest falls on the same address and leaves A7 where it was at the save.
    resume_word = read32(A7);
    A7 += 4;
    run_guest(roll_credits_at);
    yield_service = saved_service;
    cpu.event_deadline = saved_deadline;
    EXPECT_EQ(storm_yields, total_yields);
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.d[r], storm_end.cpu.d[r]) << "D" << r;
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.a[r], storm_end.cpu.a[r]) << "A" << r;
    // Equal counts show that the resumed run executed the same instructions and did not just reach
    // the same result by another path.
    EXPECT_EQ(cpu.instruction_count, storm_end.cpu.instruction_count);
    // The call log is part of guest memory, so this compares the logged calls too. That is why
    // resume_double must not log itself as the other doubles do.
    EXPECT_TRUE(changed_since(storm_end).empty()) << "guest memory differs after the loaded state's run";
}

}  // namespace
