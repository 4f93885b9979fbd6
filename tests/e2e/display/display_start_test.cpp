// The game's display start-up, headless and native, on a builder disc with
// the synthetic main module: the real start-up reaches this program's main,
// which installs the signal handler, runs both display set-ups (the intro
// program is skipped), waits fields, sets up the cursor, puts pictures into
// the planes and flips plane A's pages. The display tables, the buffer
// pointers, the field signal and the frames are checked against values this
// test computes itself, in the tall and the normal display form (the form is
// chosen by the CSD's video line). Into each page the main also draws a string
// with the game's font routines and sprite slot 0's run-length frame with the
// game's sprite drawers; the frames show them as this test's own glyph
// renderer and run-length decoder place them.
//
// This test program registers its own routines at the entries of main and
// of the routines of other subsystems that the display set-up calls; the
// signal handler's callees are the game's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_clears.h"
#include "game/core/buffer_layout.h"
#include "game/core/cursor_setup.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/font.h"
#include "game/core/rle_sprites.h"
#include "game/core/signal_handler.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/lib/startup.h"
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
#include "tests/game/reference_drawing.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// The pictures the main draws: rectangles of colour indices in plane A's two
// pages and in plane B, in source pixels (384 per line) and lines.
struct Rectangle {
    uint32_t line, lines, column, columns;
    uint8_t index;
};
const Rectangle page0_picture = {40, 20, 50, 40, 5};
const Rectangle page1_picture = {100, 20, 150, 50, 2};
const Rectangle plane_B_picture = {50, 20, 70, 50, 3};
constexpr uint32_t cursor_x = 100, cursor_y = 60;

// The drawings of the game's routines, into each page from its start + 32
// (where the playfield draws) at 416-byte rows: slot 0's frame, a border with
// an asymmetric transparent window, and a string inside that window in
// either orientation of the frame. Page 1 has the mirrored frame and the
// coloured string. The display shows a page at 384 bytes a line, so every
// 416-byte row lands 32 pixels further right than the one above it.
constexpr uint32_t drawing_offset = 32, drawing_stride = 416;
constexpr uint32_t sprite_x4 = 5, sprite_y4 = 30;   // slot 0's position, in 4-pixel and 4-line units
constexpr uint32_t text_x = 4 * sprite_x4 + 22, text_y = 4 * sprite_y4 + 12;
const std::string page0_text = "Go!", page1_text = "o G!";
constexpr uint32_t page1_colour = 0x1235;   // color_font_draw's colour: ink 0x35
constexpr uint8_t page0_ink = 7, page1_ink = 0x35;

// The test font: glyphs drawn from pictures of nine lines, each line three
// rows high ('#' is ink); every other character has width 0.
struct GlyphPicture {
    char c;
    const char* lines[9];
};
const GlyphPicture glyph_pictures[] = {
    {'G', {".####.", "#....#", "#.....", "#.....", "#..###", "#....#", "#....#", ".####.", "......"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'!', {"##", "##", "##", "##", "##", "..", "##", "##", ".."}},
    {' ', {"...", "...", "...", "...", "...", "...", "...", "...", "..."}},
};

// Rows of codes: a skip code per run of blanks, one byte per ink pixel (its
// low bits vary; they mean nothing), and now and then a skip of 0.
GlyphFont test_font() {
    GlyphFont f;
    for (int c = 32; c < 128; c++) f.width[c] = 0;
    for (const GlyphPicture& g : glyph_pictures) {
        std::string first = g.lines[0];
        f.width[g.c] = int(first.size());
        for (int row = 0; row < 27; row++) {
            std::string line = g.lines[row / 3];
            std::vector<uint8_t> codes;
            if (row % 5 == 0) codes.push_back(0x80);
            for (size_t i = 0; i < line.size();) {
                if (line[i] == '#') {
                    codes.push_back(uint8_t((i * 13 + size_t(row)) & 0x7F));
                    i++;
                    continue;
                }
                size_t n = 0;
                while (i + n < line.size() && line[i + n] == '.') n++;
                codes.push_back(uint8_t(0x80 | n));
                i += n;
            }
            f.rows[g.c].push_back(codes);
        }
    }
    return f;
}

// Slot 0's frame: eight opaque rows of stripes; forty rows of a left border
// of 12 pixels, a window of 40 and a right border of 20 (the runs and skips
// split differently from row to row); four opaque rows; four transparent rows.
std::vector<uint8_t> sprite_image() {
    std::vector<uint8_t> out;
    auto literal = [&](int n, uint8_t value) {
        out.push_back(uint8_t(n - 1));
        for (int i = 0; i < n; i++) out.push_back(value);
    };
    for (int row = 0; row < 8; row++) {
        out.push_back(0x47);
        for (int c = 0; c < 72; c++) out.push_back(uint8_t(1 + (c / 12 + row) % 6));
    }
    for (int row = 8; row < 48; row++) {
        if (row % 4 == 1) {
            literal(6, 2);
            literal(6, 3);
        } else {
            literal(12, uint8_t(2 + row % 3));
        }
        if (row % 2) {
            out.push_back(0x94);
            out.push_back(0x80);
            out.push_back(0x94);
        } else {
            out.push_back(0xA8);
        }
        literal(20, uint8_t(4 + row % 2));
    }
    for (int row = 48; row < 52; row++) literal(72, 6);
    for (int row = 52; row < 56; row++) out.push_back(0xC8);
    return out;
}

// Where the main keeps the font block, the frame and the strings: the area
// data buffer, which nothing else uses in this run.
uint32_t font_block_at() { return area_data_buf; }
uint32_t image_at() { return area_data_buf + 0x1000; }
uint32_t page0_text_at() { return area_data_buf + 0x2000; }
uint32_t page1_text_at() { return area_data_buf + 0x2010; }

void put_string(uint32_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) guest_write8(at + uint32_t(i), uint8_t(text[i]));
    guest_write8(at + uint32_t(text.size()), 0);
}

void put_drawing_data() {
    write_font_block(test_font(), font_block_at());
    put_string(page0_text_at(), page0_text);
    put_string(page1_text_at(), page1_text);
    std::vector<uint8_t> image = sprite_image();
    for (size_t i = 0; i < image.size(); i++) guest_write8(image_at() + uint32_t(i), image[i]);
    slot_x[0] = int32_t(sprite_x4);
    slot_y[0] = int32_t(sprite_y4);
    slot_frame[0] = image_at();
}

// Colour index i: red, green and blue each black or full (video range) by
// bits 0, 1 and 2; index 0 of plane B's banks is its key colour.
uint32_t clut_colour(uint32_t i) {
    return uint32_t(i & 1 ? 235 : 16) << 16 | uint32_t(i & 2 ? 235 : 16) << 8 | uint32_t(i & 4 ? 235 : 16);
}
uint32_t shown_colour(uint32_t i) {
    return uint32_t(i & 1 ? 255 : 0) << 16 | uint32_t(i & 2 ? 255 : 0) << 8 | uint32_t(i & 4 ? 255 : 0);
}

bool tall_form;

struct Pointers {
    uint32_t video_path, tall_display, fct_A, fct_B, lct_A0, lct_A1, lct_B0, lct_B1, lct_A_head, lct_B_head,
        lct_A_top, lct_B_top;
    uint32_t draw_buffer, plane_A_buf0, plane_A_buf1, display_block, plane_B_block, plane_B_buf0, plane_B_buf1,
        plane_B_buf2, pf_block, rtr_block, load_block, play_pcb, palette_block, row_offsets, record_buf,
        sprite_record_buf, page_A;
    uint32_t row_offset_239, slot_images;
};

struct Observed {
    int main_calls = 0;
    std::vector<std::string> failures;
    std::vector<FctRecord> fct_after_pre, fct_after_post;
    std::vector<LctRecord> lct_after_pre, lct_after_post;
    int32_t executing[2] = {0, 0};
    LineSignal armed_after_post{};
    Pointers pointers{};
    std::vector<uint32_t> field_counters;
    std::vector<int32_t> signal_counts, countdowns;
    GraphicsCursor cursor_after_init{};
    PointerPosition pointer_after_init{};
    std::vector<uint32_t> frame_page0, frame_page1, frame_page0_again;
    uint64_t dump_page0 = 0, dump_page1 = 0, dump_page0_again = 0;   // the fields' dump numbers
    std::vector<uint32_t> dumped_page0, dumped_page1, dumped_page0_again;
    uint32_t page_after_flip = 0, page_after_second_flip = 0;
    uint32_t text_buffer_kept = 0, sprite_stride = 0;
};
Observed seen;

void check(bool ok, const char* what) {
    if (!ok) seen.failures.push_back(what);
}

void record_pointers() {
    seen.pointers = Pointers{video_path,    tall_display,  fct_A,         fct_B,        lct_A0,       lct_A1,
                             lct_B0,        lct_B1,        lct_A_head,    lct_B_head,   lct_A_top,    lct_B_top,
                             draw_buffer,   plane_A_buf0,  plane_A_buf1,  display_block, plane_B_block,
                             plane_B_buf0,  plane_B_buf1,  plane_B_buf2,  pf_block,     rtr_block,    load_block,
                             play_pcb,      palette_block, row_offsets,   record_buf,   sprite_record_buf,
                             page_A,        guest_read32(uint32_t(row_offsets) + 4 * 239), slot_images};
}

void draw(uint32_t buffer, const Rectangle& r) {
    for (uint32_t line = r.line; line < r.line + r.lines; line++)
        for (uint32_t c = r.column; c < r.column + r.columns; c++) guest_write8(buffer + 384 * line + c, r.index);
}

// The game's palette block with the colours of this test, and its bank
// selections for plane A or B.
void fill_palette(uint32_t plane) {
    uint32_t block = palette_block;
    guest_write32(block, plane ? 0xC3000002u : 0xC3000000u);
    guest_write32(block + 4 * 65, plane ? 0xC3000003u : 0xC3000001u);
    for (uint32_t k = 0; k < 64; k++) {
        guest_write32(block + 4 * (1 + k), (0x80u + k) << 24 | clut_colour(k));
        guest_write32(block + 4 * (66 + k), (0x80u + k) << 24 | clut_colour(64 + k));
    }
}

void record_field() {
    seen.field_counters.push_back(field_counter);
    seen.signal_counts.push_back(decoder.signal_count);
    seen.countdowns.push_back(line_signal.countdown);
    check(uint32_t(line_event) == 1, "line_event set when the wait returns");
}

std::vector<uint32_t> frame_copy() { return std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height); }

void choose_display_form() {
    if (!tall_form) return;   // the player's own CSD: a 525-line video device
    std::string csd = "0::RV=\"1.1\":\r1:/cd:SP#27:\r2:/ap:AD#27:\r3:/vid:PL#2:LI=\"625\":TV:\r4:/nvr:SZ#8:\r"
                      "5:/ptr:CL=\"d\":\r6:CDDRIVE:SK#3:\r8:MONITOR:LI=\"625\":\r";
    std::string path = std::string(nvr_folder) + "/nvr_csd";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "CSD rewritten");
    if (!f) return;
    std::fwrite(csd.data(), 1, csd.size(), f);
    std::fclose(f);
}

}  // namespace

// ---- routines of other subsystems, as far as the display set-up needs them ----

EMPTY_DOUBLE(prepare_mod_dir)

// ---- main ---------------------------------------------------------------------------

ROUTINE_DECL(display_main, game_main_at);

// D7 counts the fields of the first wait.
ROUTINE(display_main)
    COUNT(1);
    seen.main_calls++;
    host_services.field_pixels_wanted = default_host_services().field_pixels_wanted;   // fields are read undumped
    choose_display_form();
    push_args({uint32_t(jt_signal_handler.address())});
    CALL(lib_intercept);
    A7 += 4;
    check(uint32_t(intercept_handler) == uint32_t(jt_signal_handler.address()), "signal handler installed");
    CALL(pre_bumper_video_init);
    seen.fct_after_pre.assign(fct_table, fct_table + fct_capacity);
    seen.lct_after_pre.assign(lct_table, lct_table + lct_capacity);
    seen.executing[0] = executing_fct[0];
    seen.executing[1] = executing_fct[1];
    CALL(post_bumper_video_init);
    seen.fct_after_post.assign(fct_table, fct_table + fct_capacity);
    seen.lct_after_post.assign(lct_table, lct_table + lct_capacity);
    seen.armed_after_post = line_signal;
    record_pointers();
    D7 = 4;
  LOOP(fields);
    CALL(wait_for_line_event);
    record_field();
    D7 -= 1;
    if (D7 != 0) AGAIN(fields);

    CALL(initialize_cursor);
    seen.cursor_after_init = graphics_cursor;
    seen.pointer_after_init = pointer_position;

    // The game's colours for both planes, its pictures, plane B at full level
    // and the cursor shown.
    fill_palette(0);
    draw(plane_A_buf0, page0_picture);
    draw(plane_A_buf1, page1_picture);
    draw(plane_B_buf0, plane_B_picture);

    // The font and the sprite frame in guest memory; the string and the frame
    // into each page with the game's routines, at the row stride of the
    // row-offset table.
    put_drawing_data();
    push_args({font_block_at()});
    CALL(load_font);
    A7 += 4;
    text_buffer = 0x00ABCDEFu;
    push_args({text_x, text_y, page0_text_at(), draw_buffer + drawing_offset});
    CALL(font_draw);
    A7 += 16;
    seen.sprite_stride = guest_read32(row_offsets + 4);
    push_args({draw_buffer + drawing_offset, 0, guest_read32(row_offsets + 4)});
    CALL(draw_sprite_rle);
    A7 += 12;
    push_args({text_x, text_y, page1_text_at(), plane_A_buf1 + drawing_offset, page1_colour});
    CALL(color_font_draw);
    A7 += 20;
    seen.text_buffer_kept = text_buffer;
    push_args({plane_A_buf1 + drawing_offset, 0, guest_read32(row_offsets + 4)});
    CALL(draw_sprite_rle_mirrored);
    A7 += 12;

    push_args({video_path, fct_A, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    fill_palette(1);
    push_args({video_path, fct_B, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    push_args({lct_B0, 1, 63});
    CALL(set_icf);
    A7 += 12;
    push_args({video_path, cursor_x, cursor_y});
    CALL(gc_position);
    A7 += 12;
    push_args({video_path});
    CALL(gc_show);
    A7 += 4;
    CALL(wait_for_line_event);
    CALL(wait_for_line_event);
    seen.frame_page0 = frame_copy();
    seen.dump_page0 = presented_count;
    CALL(flip_A);
    seen.page_after_flip = D0;
    CALL(wait_for_line_event);
    seen.frame_page1 = frame_copy();
    seen.dump_page1 = presented_count;
    CALL(flip_A);
    seen.page_after_second_flip = D0;
    CALL(wait_for_line_event);
    seen.frame_page0_again = frame_copy();
    seen.dump_page0_again = presented_count;
    D0 = 0;
    RTS();
END_DOUBLE(display_main)

namespace {

// The pixels of a frame dump: a 54-byte header, then 768 x 240 top-down
// pixels of four bytes, 0x00RRGGBB little-endian.
void run_program(const char* tag) {
    fs::path dir = fresh_folder(tag);
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "vorn.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "vorn.cue"), &error))
        << error;
    seen = Observed{};

    withdraw_routine(game_main);   // this program serves main itself
    ProgramRun run = run_installed_program(program, {"--headless", "--dump", "1", bin});
    const int status = run.status;
    const std::string& log = run.log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(seen.main_calls, 1) << log;
    EXPECT_TRUE(seen.failures.empty()) << ::testing::PrintToString(seen.failures);
    EXPECT_EQ(interp_only, 0);
    seen.dumped_page0 = read_dump(dump_path(program / "saves", seen.dump_page0));
    seen.dumped_page1 = read_dump(dump_path(program / "saves", seen.dump_page1));
    seen.dumped_page0_again = read_dump(dump_path(program / "saves", seen.dump_page0_again));

    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

uint32_t start_of(uint32_t buffer) { return 0x40000000u | (buffer & 0xFFFFFF); }
uint32_t jump_to(uint32_t lct, uint32_t row) { return 0x20000000u | lct << 12 | row; }

// The module's FCT words and the display's game form, from the tables of the
// display set-up.
void expect_tables(bool tall) {
    const Pointers& p = seen.pointers;
    EXPECT_EQ(p.tall_display, tall ? 1u : 0u);
    // After the set-up before the intro: the module's first words, each FCT
    // chained to its first page, the pages' last line to itself.
    std::vector<uint32_t> pre_A = vorn_default_fct_words(0), pre_B = vorn_default_fct_words(1);
    for (int plane = 0; plane < 2; plane++) {
        const FctRecord& f = seen.fct_after_pre.at(plane ? p.fct_B : p.fct_A);
        std::vector<uint32_t> e(151, display_nop);
        for (size_t i = 0; i < 12; i++) e[i] = plane ? pre_B[i] : pre_A[i];
        e[150] = 0;
        EXPECT_EQ(f.entries, e) << plane;
        EXPECT_EQ(f.start_lct, int32_t(plane ? p.lct_B0 : p.lct_A0));
    }
    EXPECT_EQ(seen.executing[0], int32_t(p.fct_A));
    EXPECT_EQ(seen.executing[1], int32_t(p.fct_B));
    EXPECT_EQ(seen.lct_after_pre.at(p.lct_A0).entries.at(239 * 8 + 7), jump_to(p.lct_A0, 239));
    EXPECT_EQ(seen.lct_after_pre.at(p.lct_B0).entries.at(239 * 8 + 7), jump_to(p.lct_B0, 239));

    // The game form.
    for (int plane = 0; plane < 2; plane++) {
        std::vector<uint32_t> e(151, display_nop);
        std::vector<uint32_t> words = vorn_default_fct_words(plane);
        for (size_t i = 0; i < 12; i++) e[i] = words[i];
        if (plane == 0) e[5] = 0xC2000001u;
        e[12] = plane ? 0xC3000002u : 0xC3000000u;
        for (size_t i = 13; i <= 76; i++) e[i] = 0;    // the cleared palette block
        e[77] = plane ? 0xC3000003u : 0xC3000001u;
        for (size_t i = 78; i <= 141; i++) e[i] = 0;
        for (size_t i = 142; i < 150; i++) e[i] = 0x10000000u;
        e[150] = 0;
        const FctRecord& f = seen.fct_after_post.at(plane ? p.fct_B : p.fct_A);
        EXPECT_EQ(f.entries, e) << plane;
        uint32_t first = tall ? (plane ? p.lct_B_top : p.lct_A_top) : (plane ? p.lct_B_head : p.lct_A_head);
        EXPECT_EQ(f.start_lct, int32_t(first)) << plane;
        EXPECT_EQ(f.start_line, 0);
    }
    auto icf = [](uint32_t plane, uint32_t level) { return (plane ? 0xDC000000u : 0xDB000000u) | level; };
    struct Lct {
        uint32_t id, plane, rows, start, icf;
        bool signal;
        uint32_t next, next_row;
    };
    std::vector<Lct> lcts = {
        {p.lct_A0, 0, 240, p.plane_A_buf0, icf(0, 63), true, tall ? p.lct_A_top : p.lct_A0, tall ? 0u : 239u},
        {p.lct_A1, 0, 240, p.plane_A_buf1, icf(0, 63), true, tall ? p.lct_A_top : 0u, 0},
        {p.lct_B0, 1, 240, p.plane_B_buf0, icf(1, 0), false, tall ? p.lct_B_top : p.lct_B0, tall ? 0u : 239u},
        {p.lct_B1, 1, 240, p.plane_B_buf0, icf(1, 63), false, tall ? p.lct_B_top : 0u, 0},
        {p.lct_A_head, 0, 2, p.plane_A_buf0, icf(0, 0), false, p.lct_A0, 0},
        {p.lct_B_head, 1, 2, p.plane_B_buf0, icf(1, 0), false, p.lct_B0, 0},
    };
    if (tall) {
        lcts.push_back({p.lct_A_top, 0, 20, p.plane_A_buf0, icf(0, 0), false, p.lct_A_head, 0});
        lcts.push_back({p.lct_B_top, 1, 20, p.plane_B_buf0, icf(1, 0), false, p.lct_B_head, 0});
    }
    int active = 0;
    for (const LctRecord& l : seen.lct_after_post) active += l.active;
    EXPECT_EQ(active, tall ? 8 : 6);
    for (const Lct& l : lcts) {
        SCOPED_TRACE(l.id);
        std::vector<uint32_t> e(size_t(l.rows) * 8, display_nop);
        e[0] = start_of(l.start);
        e[1] = l.icf;
        if (l.signal) e[203 * 8 + 1] = 0x60000000u;
        if (l.next) e[(l.rows - 1) * 8 + 7] = jump_to(l.next, l.next_row);
        const LctRecord& r = seen.lct_after_post.at(l.id);
        EXPECT_EQ(r.entries, e);
        EXPECT_EQ(uint32_t(r.plane), l.plane);
    }
    EXPECT_EQ(seen.armed_after_post.signal, 500);
    EXPECT_EQ(seen.armed_after_post.countdown, 0);
    EXPECT_EQ(seen.armed_after_post.pid, 1);
}

void expect_buffers() {
    const Pointers& p = seen.pointers;
    EXPECT_NE(p.video_path, 0xFFFFFFFFu);
    EXPECT_EQ(p.draw_buffer, p.plane_A_buf0);
    EXPECT_EQ(p.plane_A_buf1, p.plane_A_buf0 + 0x18620);
    EXPECT_EQ(p.display_block, p.plane_A_buf0 + 0x30C20);
    EXPECT_EQ(p.plane_B_buf0, p.plane_B_block);
    EXPECT_EQ(p.plane_B_buf1, p.plane_B_block + 0x16800);
    EXPECT_EQ(p.plane_B_buf2, p.plane_B_block + 0x2D000);
    EXPECT_EQ(p.pf_block, p.plane_B_block + 0x43800);
    EXPECT_EQ(p.rtr_block, p.display_block);
    EXPECT_EQ(p.play_pcb, p.display_block);
    EXPECT_EQ(p.row_offsets, p.display_block + 514);
    EXPECT_EQ(p.palette_block, p.display_block + 5314);
    EXPECT_EQ(p.record_buf, p.load_block + 0x17400);
    EXPECT_EQ(p.sprite_record_buf, p.pf_block + 24656);
    EXPECT_EQ(p.slot_images, p.sprite_record_buf + 1920);
    EXPECT_EQ(p.row_offset_239, 99424u);
    EXPECT_EQ(p.page_A, 0u);
    // Three distinct blocks of colour memory that do not overlap.
    EXPECT_TRUE(p.plane_A_buf0 + 0x47420 <= p.plane_B_block || p.plane_B_block + 0x4D800 <= p.plane_A_buf0);
    EXPECT_TRUE(p.load_block + 0x1FC00 <= p.plane_A_buf0 || p.plane_A_buf0 + 0x47420 <= p.load_block);
    EXPECT_TRUE(p.load_block + 0x1FC00 <= p.plane_B_block || p.plane_B_block + 0x4D800 <= p.load_block);
}

void expect_fields() {
    ASSERT_EQ(seen.field_counters.size(), 4u);
    for (size_t i = 1; i < 4; i++) EXPECT_EQ(seen.field_counters[i], seen.field_counters[i - 1] + 1) << i;
    for (int32_t count : seen.signal_counts) EXPECT_EQ(count, 1) << "one signal instruction per field";
    for (int32_t countdown : seen.countdowns) EXPECT_EQ(countdown, 0) << "the next signal 500 armed";
}

void expect_cursor() {
    const GraphicsCursor& c = seen.cursor_after_init;
    EXPECT_EQ(c.shown, 0);
    EXPECT_EQ(c.width, 16);
    EXPECT_EQ(c.lines, 16);
    EXPECT_EQ(c.colour, 0x80008080u);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.origin_y, 16);
    std::vector<uint16_t> pattern = vorn_default_cursor_pattern();
    for (size_t i = 0; i < 16; i++) EXPECT_EQ(c.pattern[i], pattern[i]) << i;
    EXPECT_EQ(seen.pointer_after_init.x, 0);
    EXPECT_EQ(seen.pointer_after_init.y, 0);
}

bool inside(const Rectangle& r, uint32_t line, uint32_t column) {
    return line >= r.line && line < r.line + r.lines && column >= r.column && column < r.column + r.columns;
}

// A plane-A page as this test expects its bytes, from the page's start, for
// the 240 lines of 384 bytes the display shows, and where each drawn pixel
// went (byte offset and value). The layers: the picture, then the string,
// then slot 0's frame.
struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(384 * 240, 0);
    std::vector<std::pair<uint32_t, uint8_t>> text_pixels, sprite_pixels;
};
enum Layers { picture_only, with_text, with_text_and_sprite };

Page expected_page(int page, Layers layers) {
    Page p;
    const Rectangle& r = page ? page1_picture : page0_picture;
    for (uint32_t line = r.line; line < r.line + r.lines; line++)
        for (uint32_t c = r.column; c < r.column + r.columns; c++) p.bytes[384 * line + c] = r.index;
    if (layers >= with_text) {
        RenderedText t = render_text(test_font(), page ? page1_text : page0_text, int(text_x), int(text_y));
        for (auto [x, y] : t.ink) {
            uint32_t at = drawing_offset + uint32_t(y) * drawing_stride + uint32_t(x);
            p.text_pixels.push_back({at, page ? page1_ink : page0_ink});
        }
    }
    if (layers >= with_text_and_sprite) {
        RleDecoded d = decode_rle(sprite_image());
        uint32_t origin = drawing_offset + 4 * sprite_y4 * drawing_stride + 4 * sprite_x4;
        for (auto [row, column] : d.order) {
            uint32_t at = origin + uint32_t(row) * drawing_stride + uint32_t(page ? 71 - column : column);
            p.sprite_pixels.push_back({at, uint8_t(d.pixel[size_t(row) * 72 + size_t(column)])});
        }
    }
    for (const auto& pixels : {p.text_pixels, p.sprite_pixels})
        for (auto [at, value] : pixels) p.bytes.at(at) = value;
    return p;
}

uint32_t first_page_row(bool tall) { return tall ? 22 : 2; }

// The field as the tables make it: rows before the page (the top and head
// tables, whose ICF is 0) are black; then page line L shows plane B where its
// pixel is not the key colour, else plane A's byte 384 x L + column of the
// page; the cursor over everything.
std::vector<uint32_t> expected_frame(bool tall, const Page& page) {
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (uint32_t row = first_page_row(tall); row < uint32_t(frame_height); row++) {
        uint32_t line = row - first_page_row(tall);
        for (uint32_t x = 0; x < uint32_t(frame_width); x++) {
            uint32_t column = x / 2;
            uint32_t b = inside(plane_B_picture, line, column) ? plane_B_picture.index : 0;
            uint32_t a = page.bytes[size_t(line) * 384 + column];
            frame[size_t(row) * frame_width + x] = shown_colour(b != 0 ? b : a);
        }
    }
    std::vector<uint16_t> pattern = vorn_default_cursor_pattern();
    for (uint32_t i = 0; i < 16; i++)
        for (uint32_t j = 0; j < 16; j++)
            if (pattern[i] >> (15 - j) & 1)
                for (uint32_t k = 0; k < 2; k++)
                    frame[size_t(i + (cursor_y + 16) / 2) * frame_width + cursor_x + 2 * j + k] = 0x00FFFFu;
    return frame;
}

size_t differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n;
}

// The drawings are placed so that they count: each layer changes the frame,
// and every pixel the string and the frame write is shown in its own colour
// (inside the shown lines, clear of plane B's picture and the cursor, the
// string not under the frame's border).
void expect_drawings_shown(bool tall, int page) {
    SCOPED_TRACE(page);
    Page full = expected_page(page, with_text_and_sprite);
    std::vector<uint32_t> frame = expected_frame(tall, full);
    std::vector<uint32_t> picture = expected_frame(tall, expected_page(page, picture_only));
    std::vector<uint32_t> text = expected_frame(tall, expected_page(page, with_text));
    EXPECT_GT(differing_pixels(picture, text), 0u) << "the string shows";
    EXPECT_GT(differing_pixels(text, frame), 0u) << "the sprite shows";
    ASSERT_FALSE(full.text_pixels.empty());
    ASSERT_FALSE(full.sprite_pixels.empty());
    for (const auto& pixels : {full.text_pixels, full.sprite_pixels})
        for (auto [at, value] : pixels) {
            uint32_t row = first_page_row(tall) + at / 384, x = 2 * (at % 384);
            ASSERT_LT(row, uint32_t(frame_height)) << at;
            EXPECT_EQ(frame[size_t(row) * frame_width + x], shown_colour(value)) << at;
        }
}

void expect_frame(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& expected, const char* what) {
    ASSERT_EQ(frame.size(), expected.size()) << what;
    for (size_t i = 0; i < frame.size(); i++)
        if (frame[i] != expected[i]) {
            ADD_FAILURE() << what << ": pixel (" << i % frame_width << ", " << i / frame_width << ") is " << std::hex
                          << frame[i] << ", expected " << expected[i];
            return;
        }
}

void run_and_check(bool tall) {
    tall_form = tall;
    run_program(tall ? "display_tall" : "display_normal");
    expect_tables(tall);
    expect_buffers();
    expect_fields();
    expect_cursor();
    EXPECT_EQ(seen.page_after_flip, 1u);
    EXPECT_EQ(seen.page_after_second_flip, 0u);
    // The frame dumps of the fields that ended the waits, and the frames as
    // the main saw them then.
    expect_drawings_shown(tall, 0);
    expect_drawings_shown(tall, 1);
    EXPECT_EQ(seen.sprite_stride, drawing_stride);
    EXPECT_EQ(seen.text_buffer_kept, 0x00ABCDEFu) << "the font drawers put text_buffer back";
    std::vector<uint32_t> page0 = expected_frame(tall, expected_page(0, with_text_and_sprite));
    std::vector<uint32_t> page1 = expected_frame(tall, expected_page(1, with_text_and_sprite));
    expect_frame(seen.dumped_page0, page0, "page 0 dump");
    expect_frame(seen.dumped_page1, page1, "page 1 dump");
    expect_frame(seen.dumped_page0_again, page0, "page 0 again dump");
    expect_frame(seen.frame_page0, seen.dumped_page0, "page 0 frame");
    expect_frame(seen.frame_page1, seen.dumped_page1, "page 1 frame");
}

TEST(DisplayStart, TallFormTablesBuffersFieldSignalsAndFrames) { run_and_check(true); }

TEST(DisplayStart, NormalFormTablesBuffersFieldSignalsAndFrames) { run_and_check(false); }

}  // namespace
