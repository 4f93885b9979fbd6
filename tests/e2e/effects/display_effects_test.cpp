// The game's display effects end to end, headless and native, on a builder
// disc with the synthetic main module and a playfield record: the real
// start-up reaches this program's main, which sets up the display, reads the
// record's background image (two screens wide) into plane B and then, with
// the game's routines, fades both planes up and out, scrolls the image by
// moving the hero's view past the right scroll edge field by field, switches
// the plane order and plane A's coding, lets the screen dimmer dim and
// restore the screen, and cycles a background colour range. The frame dumps
// of the fields that follow each step are checked against frames this test
// computes from the image, the palette and the brightness levels itself. The
// main also seeds the random generator at 00:00:00 on the headless clock.
//
// This test program registers its own routines at the entries of main and
// of the routines of other subsystems that the display set-up calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/cursor_setup.h"
#include "game/core/display_setup.h"
#include "game/core/fades.h"
#include "game/core/field_wait.h"
#include "game/core/plane_modes.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/playfield/colour_cycling.h"
#include "game/playfield/random.h"
#include "game/playfield/scrolling.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/one_run_suite.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the data ---------------------------------------------------------------------

constexpr uint32_t image_width = 768, image_lines = 240;   // two screens wide
constexpr uint32_t image_bytes_total = image_width * image_lines;
constexpr uint32_t scroll_fields = 20;
constexpr uint32_t dim_limit = 3;
constexpr uint32_t cycle_ticks = 8;

// The background image: a column pattern that changes every 4 pixels (one
// scroll step) and every 8 lines, with no colour index repeating within 127
// steps; indices 1 to 127, so no pixel is plane B's key colour.
uint8_t image_index(uint32_t line, uint32_t column) { return uint8_t(1 + ((column / 4) * 5 + (line / 8) * 3) % 127); }

std::string image_file() {
    std::string bytes;
    for (uint32_t line = 0; line < image_lines; line++)
        for (uint32_t c = 0; c < image_width; c++) bytes += char(image_index(line, c));
    return bytes;
}

// Colour index i in video range (16 to 235); index 0 is the key colour.
uint32_t video_colour(uint32_t i) {
    if (i == 0) return 0x101010u;
    return (20 + (i * 53) % 212) << 16 | (20 + (i * 29) % 212) << 8 | (20 + (i * 101) % 212);
}

// Plane A's picture in page 0 from plane_A_buf0: one run-length line per
// display line, n pixels of colour a, one of b, the rest of the line of c.
std::vector<uint8_t> plane_A_picture() {
    std::vector<uint8_t> bytes;
    for (uint32_t line = 0; line < 240; line++) {
        bytes.push_back(uint8_t(0x80 | (1 + line % 13)));
        bytes.push_back(uint8_t(30 + (line * 7) % 300));
        bytes.push_back(uint8_t(20 + line % 7));
        bytes.push_back(uint8_t(0x80 | (40 + line % 11)));
        bytes.push_back(0);
    }
    return bytes;
}

// The two background ranges that are cycled: entries 0 to 7 every tick and
// entries 8 to 15 every second tick (first entries counted from 1).
struct CycleRange {
    uint16_t first, count, period, countdown;
};
const CycleRange cycled_ranges[2] = {{1, 8, 1, 1}, {9, 8, 2, 2}};

// ---- what the main saw --------------------------------------------------------------

struct Mark {
    std::string what;
    uint64_t dump;
};

struct Observed {
    int main_calls = 0;
    uint32_t initial_seed = 0, seed = 0;
    std::vector<uint16_t> sprite_cycle_words;
    std::vector<uint32_t> random_values;
    uint32_t image_read = 0;
    std::vector<Mark> marks;
    std::vector<int32_t> scroll_x;   // pf_scroll_x after each field's update
    std::vector<uint32_t> scrolled;  // check_screen_edges' results
    std::vector<uint32_t> lct_pages;
    uint64_t dim_start = 0, dim_end = 0;
    uint32_t cursor_dimmed = 0, cursor_restored = 0;
    int32_t counter_dimmed = 0, counter_restored = 0;
};
Observed seen;

void mark(const char* what) { seen.marks.push_back({what, presented_count}); }

// The palette block with this test's colours and the bank selections of
// plane A or B; palette_buffer with the same 128 colours.
void fill_palette(uint32_t plane) {
    uint32_t block = palette_block;
    write32(block, plane ? 0xC3000002u : 0xC3000000u);
    write32(block + 4 * 65, plane ? 0xC3000003u : 0xC3000001u);
    for (uint32_t k = 0; k < 64; k++) {
        write32(block + 4 * (1 + k), (0x80u + k) << 24 | video_colour(k));
        write32(block + 4 * (66 + k), (0x80u + k) << 24 | video_colour(64 + k));
    }
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = video_colour(i);
        write8(uint32_t(palette_buffer.address()) + 3 * i, uint8_t(c >> 16));
        write8(uint32_t(palette_buffer.address()) + 3 * i + 1, uint8_t(c >> 8));
        write8(uint32_t(palette_buffer.address()) + 3 * i + 2, uint8_t(c));
    }
}

void put_plane_A_picture() {
    guest_fill(plane_A_buf0, 0, 99872);
    std::vector<uint8_t> picture = plane_A_picture();
    for (size_t i = 0; i < picture.size(); i++) write8(plane_A_buf0 + uint32_t(i), picture[i]);
}

// The level's geometry as the playfield set-up leaves it for a level two
// screens wide and one high, at the start view (0, 0).
void set_geometry() {
    pf_stride = image_width;
    pf_height = image_lines;
    pf_scroll_x_max = 384;
    pf_scroll_y_max = 0;
    pf_scroll_x = 0;
    pf_x = 0;
    pf_scroll_y = 0;
    pf_y = 0;
    pf_lct_page = 0;
    hero_view_x = 50;
    hero_view_y = 30;
    hero_map_x = 50;
    hero_map_y = 30;
    slot_x[0] = 42;
    slot_y[0] = 16;
}

// One field of the hero walking right: one unit.
void hero_steps_right() {
    hero_prev_view_x = hero_view_x;
    hero_prev_view_y = hero_view_y;
    hero_view_x = hero_view_x + 1;
    hero_map_x = hero_map_x + 1;
    slot_x[0] = slot_x[0] + 1;
}

void set_cycle_ranges() {
    for (uint32_t r = 0; r < 6; r++) {
        CycleRange v = r < 2 ? cycled_ranges[r] : CycleRange{0, 0, 0, 0};
        bg_cycle_first[r] = v.first;
        bg_cycle_count[r] = int16_t(v.count);
        bg_cycle_period[r] = v.period;
        bg_cycle_countdown[r] = v.countdown;
    }
}

}  // namespace

// ---- routines of other subsystems, as far as the display set-up needs them ----

EMPTY_DOUBLE(prepare_mod_dir)

// ---- main ---------------------------------------------------------------------------

ROUTINE_DECL(effects_main, game_main_at);

// D7 counts the fields and ticks of the loops; D6 holds the image's path.
ROUTINE(effects_main)
    COUNT(1);
    seen.main_calls++;
    push_args({uint32_t(jt_signal_handler.address())});
    CALL(lib_intercept);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(post_bumper_video_init);
    CALL(initialize_cursor);

    // The module's initial data: the generator's state and the sprite ranges.
    seen.initial_seed = random_seed;
    for (uint32_t i = 0; i < 16; i++)
        seen.sprite_cycle_words.push_back(read16(uint32_t(sprite_cycle_first.address()) + 2 * i));
    // The generator, seeded at 00:00:00.
    CALL(init_random);
    seen.seed = random_seed;
    D7 = 5;
  LOOP(draws);
    CALL(randomize);
    seen.random_values.push_back(D0);
    D7 -= 1;
    if (D7 != 0) AGAIN(draws);

    // Both planes' colours, plane A's picture, and the background image from
    // the record into plane B with its line table and window.
    fill_palette(0);
    push_args({video_path, fct_A, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    fill_palette(1);
    push_args({video_path, fct_B, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    put_plane_A_picture();
    {
        static const char name[] = "/cd/pf_image";
        for (uint32_t i = 0; i < sizeof name; i++) write8(record_buf + i, uint8_t(name[i]));
    }
    push_args({record_buf, 1});
    CALL(lib_open);
    A7 += 8;
    D6 = D0;
    push_args({D6, plane_B_buf0, image_bytes_total});
    CALL(lib_read);
    A7 += 12;
    seen.image_read = D0;
    push_args({D6});
    CALL(lib_close);
    A7 += 4;
    set_geometry();
    CALL(reinit_lct_B);

    // Fades.
    CALL(fade_up_plane_AB);
    CALL(wait_for_line_event);
    mark("faded up");
    CALL(fade_out_plane_AB);
    CALL(wait_for_line_event);
    mark("faded out");
    CALL(fade_up_plane_AB);

    // The hero walks right, one unit a field, past the right scroll edge.
    D7 = scroll_fields;
  LOOP(walk);
    hero_steps_right();
    CALL(check_screen_edges);
    seen.scrolled.push_back(D0);
    if (D0 == 0) goto shown;
    CALL(update_pf_lct);
  shown:
    seen.scroll_x.push_back(pf_scroll_x);
    seen.lct_pages.push_back(pf_lct_page);
    CALL(wait_for_line_event);
    mark("scrolled");
    D7 -= 1;
    if (D7 != 0) AGAIN(walk);

    // Plane order and plane A's coding.
    CALL(plane_A_over_B);
    CALL(wait_for_line_event);
    mark("plane A in front");
    CALL(set_fctA_rl7);
    CALL(wait_for_line_event);
    mark("plane A run-length");
    CALL(set_fctA_clut7);
    CALL(wait_for_line_event);
    mark("plane A CLUT7");
    CALL(plane_B_over_A);
    CALL(wait_for_line_event);
    mark("plane B in front");

    // The dimmer, once a field without input until the screen is dimmed,
    // then with input.
    dim_counter = 0;
    seen.dim_start = presented_count;
  LOOP(idle);
    push_args({0, dim_limit, 1, 0, 0});
    CALL(screen_dimmer);
    A7 += 20;
    CALL(wait_for_line_event);
    if (dim_counter <= int32_t(dim_limit)) AGAIN(idle);
    seen.cursor_dimmed = graphics_cursor.colour;
    seen.counter_dimmed = dim_counter;
    push_args({1, dim_limit, 1, 0, 0});
    CALL(screen_dimmer);
    A7 += 20;
    CALL(wait_for_line_event);
    seen.dim_end = presented_count;
    seen.cursor_restored = graphics_cursor.colour;
    seen.counter_restored = dim_counter;

    // Colour cycling of two background ranges.
    set_cycle_ranges();
    CALL(read_bg_cycle_colors);
    D7 = cycle_ticks;
  LOOP(ticks);
    CALL(cycle_bg_colors);
    push_args({video_path, fct_B, bg_cycle_fct_entry, bg_cycle_entries, uint32_t(bg_cycle_colors.address())});
    CALL(dc_write_fct);
    A7 += 20;
    CALL(wait_for_line_event);
    mark("cycled");
    D7 -= 1;
    if (D7 != 0) AGAIN(ticks);
    D0 = 0;
    RTS();
END_DOUBLE(effects_main)

namespace {

// ---- the frames as this test expects them --------------------------------------------

// A channel of a plane at contrast icf, mixed and expanded to 0..255.
uint32_t shown_channel(uint32_t c, uint32_t icf) {
    int32_t v = 16 + (int32_t(c) - 16) * int32_t(icf) / 63;
    return uint32_t(std::clamp((v - 16) * 255 / 219, 0, 255));
}
uint32_t shown(uint32_t colour, uint32_t icf) {
    return shown_channel(colour >> 16 & 0xFF, icf) << 16 | shown_channel(colour >> 8 & 0xFF, icf) << 8 |
           shown_channel(colour & 0xFF, icf);
}

enum PlaneAForm { lines_of_384, run_length, lines_of_416 };

// Plane A's colour indices, 384 a line, for the page's line starts of each form.
std::vector<uint8_t> plane_A_indices(PlaneAForm form) {
    std::vector<uint8_t> memory(100000, 0);
    std::vector<uint8_t> picture = plane_A_picture();
    std::copy(picture.begin(), picture.end(), memory.begin());
    std::vector<uint8_t> out(384 * 240, 0);
    size_t at = 0;
    for (size_t line = 0; line < 240; line++) {
        if (form == lines_of_384) at = 384 * line;
        if (form == lines_of_416) at = 32 + 416 * line;
        size_t x = 0;
        while (x < 384) {
            uint8_t b = memory[at];
            size_t run = 1;
            if (b & 0x80 && form == run_length) {
                size_t n = memory[at + 1];
                run = n == 0 ? 384 - x : std::min(n, 384 - x);
                at += 2;
            } else {
                at += 1;
            }
            for (size_t i = 0; i < run; i++) out[line * 384 + x + i] = b & 0x7F;
            x += run;
        }
    }
    return out;
}

struct View {
    bool b_in_front = true;
    uint32_t icf_a = 63, icf_b = 63;
    int32_t scroll_x = 0;
    PlaneAForm a_form = lines_of_384;
    std::array<uint32_t, 128> b_colours{};
};

View full_view(int32_t scroll_x) {
    View v;
    v.scroll_x = scroll_x;
    for (uint32_t i = 0; i < 128; i++) v.b_colours[i] = video_colour(i);
    return v;
}

// The field: the two rows of the head tables (contrast 0) are black; row r
// then shows page line r - 2: plane B's image from the window's start, or
// plane A where plane A is in front (its key colour, true black, is none of
// this test's colours) or plane B's pixel is the key colour.
std::vector<uint32_t> expected_frame(const View& v) {
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    std::vector<uint8_t> a = plane_A_indices(v.a_form);
    for (uint32_t row = 2; row < uint32_t(frame_height); row++) {
        uint32_t line = row - 2;
        for (uint32_t x = 0; x < uint32_t(frame_width); x++) {
            uint32_t column = x / 2;
            uint32_t b = v.b_colours[image_index(line, uint32_t(v.scroll_x) + column)];
            bool b_shows = v.b_in_front && (b & 0xFCFCFC) != 0x101010u;
            frame[size_t(row) * frame_width + x] =
                b_shows ? shown(b, v.icf_b) : shown(video_colour(a[line * 384 + column]), v.icf_a);
        }
    }
    return frame;
}

// ---- running the program -------------------------------------------------------------------

std::vector<Mark> marks_of(const std::string& what) {
    std::vector<Mark> out;
    for (const Mark& m : seen.marks)
        if (m.what == what) out.push_back(m);
    return out;
}

class DisplayEffects : public OneRunSuite<DisplayEffects, ProgramRunRecord> {
  protected:
    // The program runs once, in the first test's set-up, for all of them.
    static ProgramRunRecord run_program() {
        ProgramRunRecord r;
        r.dir = fresh_folder("display_effects");
        const fs::path& dir = r.dir;
        fs::path program = dir / "program";
        fs::create_directories(program);
        write_file(dir / "pf_image.bin", image_file());
        std::string bin = native(dir / "effects.bin");
        std::string error;
        r.ok = discbuild_write("file cdi_vorn\n  vorn\nend\nrtfile pf_image\n  record 90 include pf_image.bin\nend\n",
                               native(dir), bin, native(dir / "effects.cue"), &error);
        EXPECT_TRUE(r.ok) << error;
        if (!r.ok) return r;
        seen = Observed{};
        withdraw_routine(game_main);   // this program serves main itself
        ProgramRun result = run_installed_program(program, {"--headless", "--dump", "1", bin});
        r.status = result.status;
        r.log = result.log;
        r.saves_folder = program / "saves";

        put_back_after_run();
        return r;
    }
    void SetUp() override {
        run_once(run_program);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.main_calls, 1) << run.log;
    }
    static void expect_frame(uint64_t n, const std::vector<uint32_t>& expected, const std::string& what) {
        expect_dump(run.saves_folder, n, expected, what);
    }
};

TEST_F(DisplayEffects, TheGeneratorIsSeededFromMidnightOnTheHeadlessClock) {
    EXPECT_EQ(seen.initial_seed, vorn_default_random_seed) << "the module's initial value";
    EXPECT_EQ(seen.sprite_cycle_words, vorn_default_sprite_cycle_words());
    EXPECT_EQ(seen.seed, 421u);
    EXPECT_EQ(seen.random_values, (std::vector<uint32_t>{3496, 1966, 8592, 6224, 9763}));
    EXPECT_EQ(seen.image_read, image_bytes_total) << "the whole record read";
}

TEST_F(DisplayEffects, FadesBringBothPlanesToFullBrightnessAndToBlack) {
    ASSERT_EQ(marks_of("faded up").size(), 1u);
    expect_frame(marks_of("faded up")[0].dump, expected_frame(full_view(0)), "faded up");
    View out = full_view(0);
    out.icf_a = out.icf_b = 0;
    std::vector<uint32_t> black = expected_frame(out);
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint32_t p) { return p == 0; }));
    expect_frame(marks_of("faded out")[0].dump, black, "faded out");
}

TEST_F(DisplayEffects, WalkingPastTheRightScrollEdgeShiftsTheImageFourPixelsAField) {
    std::vector<Mark> fields = marks_of("scrolled");
    ASSERT_EQ(fields.size(), scroll_fields);
    std::vector<int32_t> scroll;
    std::vector<uint32_t> results, pages;
    uint32_t page = 0;
    for (uint32_t k = 1; k <= scroll_fields; k++) {
        // View x 51 and 52 need no scroll; from 53 on each field scrolls once.
        bool scrolls = k >= 3;
        scroll.push_back(scrolls ? int32_t(4 * (k - 2)) : 0);
        results.push_back(scrolls ? 1 : 0);
        if (scrolls) page = 1 - page;
        pages.push_back(page);
    }
    EXPECT_EQ(seen.scroll_x, scroll);
    EXPECT_EQ(seen.scrolled, results);
    EXPECT_EQ(seen.lct_pages, pages) << "the window goes alternately into lct_B1 and lct_B0";
    for (uint32_t k = 0; k < scroll_fields; k++) {
        if (k > 0) {
            EXPECT_EQ(fields[k].dump, fields[k - 1].dump + 1) << "one field a step";
        }
        expect_frame(fields[k].dump, expected_frame(full_view(scroll[k])), "field " + std::to_string(k + 1));
    }
}

TEST_F(DisplayEffects, PlaneOrderAndPlaneAsCodingShowInTheFrames) {
    const int32_t scroll = 4 * (scroll_fields - 2);
    View a_front = full_view(scroll);
    a_front.b_in_front = false;
    expect_frame(marks_of("plane A in front")[0].dump, expected_frame(a_front), "plane A in front");
    View rl7 = a_front;
    rl7.a_form = run_length;
    expect_frame(marks_of("plane A run-length")[0].dump, expected_frame(rl7), "run-length");
    View clut7 = a_front;
    clut7.a_form = lines_of_416;
    expect_frame(marks_of("plane A CLUT7")[0].dump, expected_frame(clut7), "back to CLUT7");
    EXPECT_NE(expected_frame(rl7), expected_frame(clut7));
    EXPECT_NE(expected_frame(a_front), expected_frame(rl7));
    expect_frame(marks_of("plane B in front")[0].dump, expected_frame(full_view(scroll)), "plane B in front");
}

TEST_F(DisplayEffects, TheDimmerDimsToAThirdOverTwentyTwoFieldsAndComesBackOnInput) {
    const int32_t scroll = 4 * (scroll_fields - 2);
    // The frame after each field wait: three idle calls that count, then the
    // 22 steps down (each waits before it sets its level), the main's wait,
    // the 22 steps back and the main's wait.
    std::vector<uint32_t> levels = {63, 63, 63, 63};
    for (uint32_t level = 63; level > 21; level -= 2) levels.push_back(level);
    levels.push_back(21);
    levels.push_back(21);
    for (uint32_t level = 21; level < 63; level += 2) levels.push_back(level);
    levels.push_back(63);
    ASSERT_EQ(levels.size(), 3u + 22 + 1 + 22 + 1);
    ASSERT_EQ(seen.dim_end - seen.dim_start, levels.size());
    for (size_t i = 0; i < levels.size(); i++) {
        View v = full_view(scroll);
        v.icf_a = v.icf_b = levels[i];
        expect_frame(seen.dim_start + 1 + i, expected_frame(v), "dimmer field " + std::to_string(i + 1));
    }
    EXPECT_EQ(seen.counter_dimmed, int32_t(dim_limit + 1));
    EXPECT_EQ(seen.cursor_dimmed, 0x80000000u);
    EXPECT_EQ(seen.counter_restored, 0);
    EXPECT_EQ(seen.cursor_restored, 0x80008080u);
}

TEST_F(DisplayEffects, CyclingPassesTheBackgroundColoursOneRegisterUpEachStep) {
    const int32_t scroll = 4 * (scroll_fields - 2);
    std::vector<Mark> ticks = marks_of("cycled");
    ASSERT_EQ(ticks.size(), cycle_ticks);
    // Registers 48 to 63 of plane B's upper bank are colour indices 112 to 127.
    std::array<uint32_t, 16> registers;
    for (uint32_t i = 0; i < 16; i++) registers[i] = video_colour(112 + i);
    CycleRange ranges[2] = {cycled_ranges[0], cycled_ranges[1]};
    for (uint32_t t = 0; t < cycle_ticks; t++) {
        for (CycleRange& r : ranges) {
            if (--r.countdown != 0) continue;
            r.countdown = r.period;
            uint32_t e = r.first - 1u, last = registers[e + r.count - 1u];
            for (uint32_t k = r.count - 1u; k >= 1; k--) registers[e + k] = registers[e + k - 1];
            registers[e] = last;
        }
        View v = full_view(scroll);
        for (uint32_t i = 0; i < 16; i++) v.b_colours[112 + i] = registers[i];
        expect_frame(ticks[t].dump, expected_frame(v), "tick " + std::to_string(t + 1));
    }
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(registers[i], video_colour(112 + i)) << "range 0 eight steps round";
    for (uint32_t i = 8; i < 16; i++) EXPECT_EQ(registers[i], video_colour(120 + (i + 4) % 8)) << "range 1 four steps on";
    View first = full_view(scroll);
    std::rotate(first.b_colours.begin() + 112, first.b_colours.begin() + 119, first.b_colours.begin() + 120);
    EXPECT_NE(expected_frame(first), expected_frame(full_view(scroll))) << "the cycled indices are on the screen";
}

}  // namespace
