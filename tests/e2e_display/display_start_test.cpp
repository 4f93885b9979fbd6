// The game's display start-up, headless and native, on a builder disc with
// the synthetic main module: the real start-up reaches this program's main,
// which installs the signal handler, runs both display set-ups (the intro
// program is skipped), waits fields, sets up the cursor, puts pictures into
// the planes and flips plane A's pages. The display tables, the buffer
// pointers, the field signal and the frames are checked against values this
// test computes itself, in the tall and the normal display form (the form is
// chosen by the CSD's video line).
//
// This test program registers its own routines at the entries of main and
// of the routines of other subsystems that the display set-up calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_clears.h"
#include "game/core/buffer_layout.h"
#include "game/core/cursor_setup.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/outside_entries.h"
#include "game/core/signal_handler.h"
#include "game/lib/bindings.h"
#include "game/lib/calls.h"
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
#include "tests/host/host_test_support.h"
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

// Colour index i: red, green and blue each black or full (video range) by
// bits 0, 1 and 2; index 0 of plane B's banks is its key colour.
uint32_t clut_colour(uint32_t i) {
    // Example: index 5 has bits 0 and 2 set, so red and blue are 235 and green is 16, giving
    // 0xEB10EB.
    return uint32_t(i & 1 ? 235 : 16) << 16 | uint32_t(i & 2 ? 235 : 16) << 8 | uint32_t(i & 4 ? 235 : 16);
}
uint32_t shown_colour(uint32_t i) {
    // The same bits after the video range is stretched to 0 to 255: index 5 is shown as 0xFF00FF.
    // Only the low three bits count, so the colours repeat every eight indices.
    return uint32_t(i & 1 ? 255 : 0) << 16 | uint32_t(i & 2 ? 255 : 0) << 8 | uint32_t(i & 4 ? 255 : 0);
}

// Set by run_and_check before the run and read by choose_display_form inside the guest's main,
// which takes no parameter of the test's.
bool tall_form;

// record_pointers fills this by position, so a member added or moved here needs the same change in
// its initialiser list.
struct Pointers {
    uint32_t video_path, tall_display, fct_A, fct_B, lct_A0, lct_A1, lct_B0, lct_B1, lct_A_head, lct_B_head,
        lct_A_top, lct_B_top;
    uint32_t draw_buffer, plane_A_buf0, plane_A_buf1, display_block, plane_B_block, plane_B_buf0, plane_B_buf1,
        plane_B_buf2, pf_block, rtr_block, load_block, play_pcb, palette_block, row_offsets, record_buf,
        sprite_record_buf, page_A;
    uint32_t row_offset_239, slot_images;
};

// Copies of what main sees at each stage. They are needed because later steps overwrite the live
// tables, cursor and frame buffer, and the expectations are evaluated only after the program has
// ended.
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
};
Observed seen;

void check(bool ok, const char* what) {
    if (!ok) seen.failures.push_back(what);
}

void record_pointers() {
    // The values follow the member order of Pointers. The one before last is no pointer but entry
    // 239 of the row offset table, read at byte 4 * 239 = 956.
    seen.pointers = Pointers{video_path,    tall_display,  fct_A,         fct_B,        lct_A0,       lct_A1,
                             lct_B0,        lct_B1,        lct_A_head,    lct_B_head,   lct_A_top,    lct_B_top,
                             draw_buffer,   plane_A_buf0,  plane_A_buf1,  display_block, plane_B_block,
                             plane_B_buf0,  plane_B_buf1,  plane_B_buf2,  pf_block,     rtr_block,    load_block,
                             play_pcb,      palette_block, row_offsets,   record_buf,   sprite_record_buf,
                             page_A,        guest_read32(uint32_t(row_offsets) + 4 * 239), slot_images};
}

void draw(uint32_t buffer, const Rectangle& r) {
    // One byte per source pixel and 384 bytes per line: the first byte of page0_picture lies at
    // 384 * 40 + 50 = 15410 from the buffer's start.
    for (uint32_t line = r.line; line < r.line + r.lines; line++)
        for (uint32_t c = r.column; c < r.column + r.columns; c++) guest_write8(buffer + 384 * line + c, r.index);
}

// The game's palette block with the colours of this test, and its bank
// selections for plane A or B.
void fill_palette(uint32_t plane) {
    // The block is 130 words: a bank selection at word 0 with 64 colours in words 1 to 64, then a
    // second selection at word 65 with 64 colours in words 66 to 129. Plane A uses banks 0 and 1,
    // plane B banks 2 and 3.
    uint32_t block = palette_block;
    guest_write32(block, plane ? 0xC3000002u : 0xC3000000u);
    guest_write32(block + 4 * 65, plane ? 0xC3000003u : 0xC3000001u);
    for (uint32_t k = 0; k < 64; k++) {
        // The top byte, 0x80 + k, names the colour register within the selected bank; the lower
        // three bytes hold the colour.
        guest_write32(block + 4 * (1 + k), (0x80u + k) << 24 | clut_colour(k));
        guest_write32(block + 4 * (66 + k), (0x80u + k) << 24 | clut_colour(64 + k));
    }
}

// To be called straight after a wait returns, so that the counter, signal count and countdown all
// belong to the field that ended that wait.
void record_field() {
    seen.field_counters.push_back(field_counter);
    seen.signal_counts.push_back(decoder.signal_count);
    seen.countdowns.push_back(line_signal.countdown);
    check(uint32_t(line_event) == 1, "line_event set when the wait returns");
}

// A copy, because the following fields are drawn into the same frame buffer.
std::vector<uint32_t> frame_copy() { return std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height); }

// Has to run before the first display set-up, which picks the form from this file. For the normal
// form the file is left as the start-up made it.
void choose_display_form() {
    if (!tall_form) return;   // the player's own CSD: a 525-line video device
    std::string csd = "0::RV=\"1.1\":\r1:/cd:SP#27:\r2:/ap:AD#27:\r3:/vid:PL#2:LI=\"625\":TV:\r4:/nvr:SZ#8:\r"
                      "5:/ptr:CL=\"d\":\r6:CDDRIVE:SK#3:\r8:MONITOR:LI=\"625\":\r";
    std::string path = std::string(nvr_folder) + "/nvr_csd";
    // Opening with "wb" discards the previous contents, so the 625-line description replaces the
    // old one completely.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "CSD rewritten");
    if (!f) return;
    std::fwrite(csd.data(), 1, csd.size(), f);
    std::fclose(f);
}

}  // namespace

// ---- routines of other subsystems, as far as the display set-up needs them ----

ROUTINE_DECL(test_init_rtr, init_rtr_entry);
ROUTINE(test_init_rtr)
    COUNT(1);
    // Only the pointers the set-up relies on are provided. The six addresses are 28 bytes apart,
    // from rtr_block + 346 to rtr_block + 486, so the last 28-byte step ends at 514, where
    // expect_buffers finds row_offsets.
    play_pcb = rtr_block;
    for (uint32_t k = 0; k < 6; k++) write32(play_pcl0.address() + 4 * k, rtr_block + 346 + 28 * k);
    RTS();
END_ROUTINE(test_init_rtr)

ROUTINE_DECL(test_prepare_mod_dir, prepare_mod_dir_entry);
ROUTINE(test_prepare_mod_dir)
    COUNT(1);
    RTS();
END_ROUTINE(test_prepare_mod_dir)

ROUTINE_DECL(test_plane_B_over_A, plane_B_over_A_entry);
ROUTINE(test_plane_B_over_A)
    COUNT(6);
    // Arguments go on the stack last to first, so the callee sees the video path, the FCT, entry 5
    // and the instruction word. expect_tables looks for this word in entry 5 of plane A's FCT
    // after the second set-up.
    push32(0xC2000001u);
    push32(5);
    push32(fct_A);
    push32(video_path);
    CALL_ENTRY(dc_write_fct_instr);
    // The caller removes the arguments: four of four bytes each. Leaving this out would make RTS
    // take an argument as its return address.
    A7 += 16;
    RTS();
END_ROUTINE(test_plane_B_over_A)

ROUTINE_DECL(test_attenuation, attenuation_entry);
ROUTINE(test_attenuation)
    COUNT(1);
    RTS();
END_ROUTINE(test_attenuation)

ROUTINE_DECL(test_ac_signal_process, ac_signal_process_entry);
ROUTINE(test_ac_signal_process)
    COUNT(1);
    // Reaching this entry is itself the failure. It is recorded and the routine returns normally,
    // so the run can still finish and report.
    check(false, "no signal outside 500 to 505");
    RTS();
END_ROUTINE(test_ac_signal_process)

// ---- main ---------------------------------------------------------------------------

ROUTINE_DECL(display_main, game_main_at);

// D7 counts the fields of the first wait.
ROUTINE(display_main)
    COUNT(1);
    seen.main_calls++;
    choose_display_form();
    // The handler is passed as the address of its jump table entry, and the check below expects
    // that same address to be stored, not the target of the jump.
    push32(uint32_t(jt_signal_handler.address()));
    CALL_ENTRY(lib_intercept);
    A7 += 4;
    check(uint32_t(intercept_handler) == uint32_t(jt_signal_handler.address()), "signal handler installed");
    CALL_ENTRY(pre_bumper_video_init);
    // Taken between the two set-ups, because the second one rewrites the FCT entries and their
    // first LCTs.
    seen.fct_after_pre.assign(fct_table, fct_table + fct_capacity);
    seen.lct_after_pre.assign(lct_table, lct_table + lct_capacity);
    seen.executing[0] = executing_fct[0];
    seen.executing[1] = executing_fct[1];
    CALL_ENTRY(post_bumper_video_init);
    seen.fct_after_post.assign(fct_table, fct_table + fct_capacity);
    seen.lct_after_post.assign(lct_table, lct_table + lct_capacity);
    // Copied before the first wait, so it shows the signal as the set-up armed it and not as a
    // later field left it.
    seen.armed_after_post = line_signal;
    // Recorded only now, since the expectations compare these addresses with the tables copied
    // just above.
    record_pointers();
    // The loop count lives in a guest register, so it depends on the wait, and whatever runs
    // during it, leaving D7 unchanged.
    D7 = 4;
  LOOP(fields);
    CALL_ENTRY(wait_for_line_event);
    record_field();
    D7 -= 1;
    if (D7 != 0) AGAIN(fields);

    CALL_ENTRY(initialize_cursor);
    // The cursor is copied before gc_position and gc_show change it, so expect_cursor sees the
    // state initialize_cursor leaves: hidden and at 0, 0.
    seen.cursor_after_init = graphics_cursor;
    seen.pointer_after_init = pointer_position;

    // The game's colours for both planes, its pictures, plane B at full level
    // and the cursor shown.
    fill_palette(0);
    draw(plane_A_buf0, page0_picture);
    draw(plane_A_buf1, page1_picture);
    draw(plane_B_buf0, plane_B_picture);
    // Writes the 130 words of the palette block to FCT A from entry 12, that is entries 12 to 141.
    // Five arguments are pushed, hence the 20 bytes removed afterwards.
    push32(palette_block);
    push32(130);
    push32(12);
    push32(fct_A);
    push32(video_path);
    CALL_ENTRY(dc_write_fct);
    A7 += 20;
    // Both planes share one block, so plane A's words must already have been written to its FCT
    // before they are replaced here.
    fill_palette(1);
    push32(palette_block);
    push32(130);
    push32(12);
    push32(fct_B);
    push32(video_path);
    CALL_ENTRY(dc_write_fct);
    A7 += 20;
    // The set-up leaves plane B's first LCT at level 0, where its picture would be black; 63 is
    // the full level.
    push32(63);
    push32(1);
    push32(lct_B0);
    CALL_ENTRY(set_icf);
    A7 += 12;
    // y is pushed before x, since the first argument has to end up on top of the stack.
    push32(cursor_y);
    push32(cursor_x);
    push32(video_path);
    CALL_ENTRY(gc_position);
    A7 += 12;
    push32(video_path);
    CALL_ENTRY(gc_show);
    A7 += 4;
    // Two waits, so that the copied frame comes from a field that began after the palettes, the
    // level and the cursor were all in place.
    CALL_ENTRY(wait_for_line_event);
    CALL_ENTRY(wait_for_line_event);
    seen.frame_page0 = frame_copy();
    // Remembers the number of the field just presented, which names its dump file; run_program
    // uses it to load the dump that belongs to this copy.
    seen.dump_page0 = presented_count;
    CALL_ENTRY(flip_A);
    // flip_A leaves the page number in D0, and the next call may overwrite it, so it is saved at
    // once: 1 after this flip, 0 after the second.
    seen.page_after_flip = D0;
    CALL_ENTRY(wait_for_line_event);
    seen.frame_page1 = frame_copy();
    seen.dump_page1 = presented_count;
    CALL_ENTRY(flip_A);
    seen.page_after_second_flip = D0;
    CALL_ENTRY(wait_for_line_event);
    seen.frame_page0_again = frame_copy();
    seen.dump_page0_again = presented_count;
    D0 = 0;
    RTS();
END_ROUTINE(display_main)

namespace {

std::string program_path;

// The pixels of a frame dump: a 54-byte header, then 768 x 240 top-down
// pixels of four bytes, 0x00RRGGBB little-endian.
std::vector<uint32_t> read_dump(const fs::path& path) {
    std::string bytes = file_text(path);
    std::vector<uint32_t> pixels;
    // A valid dump has 54 + 768 * 240 * 4 = 737334 bytes. Anything else, including a missing
    // file's contents, gives an empty vector, which expect_frame reports as a size mismatch.
    if (bytes.size() != 54 + size_t(frame_width) * frame_height * 4 || bytes[0] != 'B' || bytes[1] != 'M') return pixels;
    // Each byte passes through uint8_t because a plain char above 0x7F may be negative, and
    // widening it would set the bits of the higher channels.
    for (size_t i = 54; i + 3 < bytes.size(); i += 4)
        pixels.push_back(uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                         uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24);
    return pixels;
}

fs::path dump_path(const fs::path& saves, uint64_t n) {
    char name[32];
    // The number is padded to six digits: field 42 is frame_000042.bmp.
    std::snprintf(name, sizeof name, "frame_%06llu.bmp", (unsigned long long)n);
    return saves / name;
}

// Places the program in the test's own folder, so that its saves, log and dumps land where
// run_program reads them.
int32_t fake_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", program_path.c_str());
    return int32_t(program_path.size());
}

void run_program(const char* tag) {
    fs::path dir = fresh_folder(tag);
    fs::path program = dir / "program";
    fs::create_directories(program);
    program_path = native(program / "qarvex.exe");
    std::string bin = native(dir / "vorn.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "vorn.cue"), &error))
        << error;
    platform = native_platform();
    platform.module_path = fake_module_path;
    platform.exit_process = throw_exit;
    // Clears what an earlier run recorded; otherwise the vectors would keep growing and main_calls
    // would exceed 1.
    seen = Observed{};

    // Every field is dumped, because the numbers of the fields main picks are known only once it
    // has run.
    std::vector<std::string> words = {"qarvex", "--headless", "--dump", "1", bin};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    int status = exit_status_of([&] { host_main(int(argv.size()), argv.data()); });

    if (log_file) std::fclose(log_file);
    log_file = nullptr;
    std::string log = without_cr(file_text(program / "saves" / "recomp.log"));
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(seen.main_calls, 1) << log;
    EXPECT_TRUE(seen.failures.empty()) << ::testing::PrintToString(seen.failures);
    EXPECT_EQ(interp_only, 0);
    // The dumps must be loaded here, before the folder is deleted at the end of this function.
    seen.dumped_page0 = read_dump(dump_path(program / "saves", seen.dump_page0));
    seen.dumped_page1 = read_dump(dump_path(program / "saves", seen.dump_page1));
    seen.dumped_page0_again = read_dump(dump_path(program / "saves", seen.dump_page0_again));

    // Both display tests may run in one process, so the changed globals are put back and the guest
    // memory is marked as not allocated before the next start.
    platform = headless_platform();
    dump_every = 0;
    host_services = default_host_services();
    headless = 0;
    guest_memory_allocated = false;
    // Closes the disc image, which has to happen before its folder can be removed.
    disc_open(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// Only the low 24 bits of the buffer address fit beside the instruction code in the top byte.
uint32_t start_of(uint32_t buffer) { return 0x40000000u | (buffer & 0xFFFFFF); }
// The LCT number starts at bit 12 and the row fills the bits below it: LCT 3, row 239 gives
// 0x200030EF.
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
        // An FCT has 151 entries: the module's 12 words, untouched entries that stay display_nop,
        // and a zero in entry 150.
        std::vector<uint32_t> e(151, display_nop);
        for (size_t i = 0; i < 12; i++) e[i] = plane ? pre_B[i] : pre_A[i];
        e[150] = 0;
        EXPECT_EQ(f.entries, e) << plane;
        EXPECT_EQ(f.start_lct, int32_t(plane ? p.lct_B0 : p.lct_A0));
    }
    EXPECT_EQ(seen.executing[0], int32_t(p.fct_A));
    EXPECT_EQ(seen.executing[1], int32_t(p.fct_B));
    // Each LCT row has eight entries, so the last entry of row 239 is number 239 * 8 + 7 = 1919.
    EXPECT_EQ(seen.lct_after_pre.at(p.lct_A0).entries.at(239 * 8 + 7), jump_to(p.lct_A0, 239));
    EXPECT_EQ(seen.lct_after_pre.at(p.lct_B0).entries.at(239 * 8 + 7), jump_to(p.lct_B0, 239));

    // The game form.
    for (int plane = 0; plane < 2; plane++) {
        std::vector<uint32_t> e(151, display_nop);
        std::vector<uint32_t> words = vorn_default_fct_words(plane);
        for (size_t i = 0; i < 12; i++) e[i] = words[i];
        // The word written by test_plane_B_over_A, which replaces the module's default in plane A
        // only.
        if (plane == 0) e[5] = 0xC2000001u;
        // Entries 12 to 141 mirror the palette block's layout. The colours are still zero because
        // main calls fill_palette only after this copy was taken.
        e[12] = plane ? 0xC3000002u : 0xC3000000u;
        for (size_t i = 13; i <= 76; i++) e[i] = 0;    // the cleared palette block
        e[77] = plane ? 0xC3000003u : 0xC3000001u;
        for (size_t i = 78; i <= 141; i++) e[i] = 0;
        for (size_t i = 142; i < 150; i++) e[i] = 0x10000000u;
        e[150] = 0;
        const FctRecord& f = seen.fct_after_post.at(plane ? p.fct_B : p.fct_A);
        EXPECT_EQ(f.entries, e) << plane;
        // The tall form starts at the 20-row top table, which leads to the 2-row head table and
        // then to the page; the normal form starts at the head table.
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
    // The links differ by form. In the normal form the first pages jump to their own last row and
    // the second pages have no jump; in the tall form all four pages jump to the top table. A next
    // of 0 means that no jump is expected.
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
    // Counting the active records catches extra tables, which the loop over the expected ones
    // would not notice.
    for (const LctRecord& l : seen.lct_after_post) active += l.active;
    EXPECT_EQ(active, tall ? 8 : 6);
    for (const Lct& l : lcts) {
        SCOPED_TRACE(l.id);
        std::vector<uint32_t> e(size_t(l.rows) * 8, display_nop);
        e[0] = start_of(l.start);
        e[1] = l.icf;
        // Pages of plane A carry the line signal in the second entry of row 203, entry 1625 of the
        // table. Plane B has none, so a field raises it once.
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
    // Plane B's buffers are 0x16800 = 92160 bytes apart, which is 384 * 240: one byte per pixel of
    // a full page.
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
    // 99424 is 239 * 416, so the table's last row is reached in steps of 416 bytes.
    EXPECT_EQ(p.row_offset_239, 99424u);
    EXPECT_EQ(p.page_A, 0u);
    // Three distinct blocks of colour memory that do not overlap.
    EXPECT_TRUE(p.plane_A_buf0 + 0x47420 <= p.plane_B_block || p.plane_B_block + 0x4D800 <= p.plane_A_buf0);
    // The blocks may lie in either order: two ranges are apart when one ends at or before the
    // other's start.
    EXPECT_TRUE(p.load_block + 0x1FC00 <= p.plane_A_buf0 || p.plane_A_buf0 + 0x47420 <= p.load_block);
    EXPECT_TRUE(p.load_block + 0x1FC00 <= p.plane_B_block || p.plane_B_block + 0x4D800 <= p.load_block);
}

void expect_fields() {
    // Stops here when fewer fields were recorded, since the loop below indexes all four.
    ASSERT_EQ(seen.field_counters.size(), 4u);
    // Only the step between fields is checked; the starting value depends on how many fields
    // passed before the first wait.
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

// The field as the tables make it: rows before the page (the top and head
// tables, whose ICF is 0) are black; then page line L shows plane B where its
// pixel is not the key colour, else plane A; the cursor over everything.
std::vector<uint32_t> expected_frame(bool tall, const Rectangle& page_picture) {
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    uint32_t first_page_row = tall ? 22 : 2;
    for (uint32_t row = first_page_row; row < uint32_t(frame_height); row++) {
        uint32_t line = row - first_page_row;
        for (uint32_t x = 0; x < uint32_t(frame_width); x++) {
            // Every source pixel is two frame pixels wide, so 768 frame columns show 384 source
            // columns.
            uint32_t column = x / 2;
            // Outside the rectangle plane B holds index 0, its key colour, which lets plane A show
            // through.
            uint32_t b = inside(plane_B_picture, line, column) ? plane_B_picture.index : 0;
            uint32_t a = inside(page_picture, line, column) ? page_picture.index : 0;
            frame[size_t(row) * frame_width + x] = shown_colour(b != 0 ? b : a);
        }
    }
    // The cursor's first row is (60 + 16) / 2 = 38, where 16 is the origin expect_cursor checks
    // and two cursor lines make one frame row. Bit 15 is the leftmost pixel and each bit covers
    // two frame pixels, so the cursor spans pixels 100 to 131.
    std::vector<uint16_t> pattern = vorn_default_cursor_pattern();
    for (uint32_t i = 0; i < 16; i++)
        for (uint32_t j = 0; j < 16; j++)
            if (pattern[i] >> (15 - j) & 1)
                for (uint32_t k = 0; k < 2; k++)
                    frame[size_t(i + (cursor_y + 16) / 2) * frame_width + cursor_x + 2 * j + k] = 0x00FFFFu;
    return frame;
}

void expect_frame(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& expected, const char* what) {
    ASSERT_EQ(frame.size(), expected.size()) << what;
    for (size_t i = 0; i < frame.size(); i++)
        if (frame[i] != expected[i]) {
            // Only the first differing pixel is reported; a shifted picture would otherwise give
            // thousands of failures.
            ADD_FAILURE() << what << ": pixel (" << i % frame_width << ", " << i / frame_width << ") is " << std::hex
                          << frame[i] << ", expected " << expected[i];
            return;
        }
}

void run_and_check(bool tall) {
    // Has to be set before run_program, because main reads it while the program runs.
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
    expect_frame(seen.dumped_page0, expected_frame(tall, page0_picture), "page 0 dump");
    expect_frame(seen.dumped_page1, expected_frame(tall, page1_picture), "page 1 dump");
    expect_frame(seen.dumped_page0_again, expected_frame(tall, page0_picture), "page 0 again dump");
    // The dumps were checked against the model above, so equality here also proves the frames main
    // copied and ties each copy to its dump number.
    expect_frame(seen.frame_page0, seen.dumped_page0, "page 0 frame");
    expect_frame(seen.frame_page1, seen.dumped_page1, "page 1 frame");
}

TEST(DisplayStart, TallFormTablesBuffersFieldSignalsAndFrames) { run_and_check(true); }

TEST(DisplayStart, NormalFormTablesBuffersFieldSignalsAndFrames) { run_and_check(false); }

}  // namespace
