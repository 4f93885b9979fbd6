// The intro program end to end, headless and native, on a builder disc with
// the synthetic cdi_vorn, cdi_bumper with its parameter data module, and the
// intro's real-time file. This program's main stands in for the game's
// launch of the intro: it runs the display set-up before the intro, loads
// the intro program, fills its parameter record, forks it through the game
// library and waits for it. The record's result, the log, the display tables
// the intro leaves and the frames it shows are checked against values this
// test computes from the intro file it built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/routines.h"
#include "host/host_main.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/discbuild.h"

using namespace host_test;

namespace {

// How a run is set up and what it saw.
struct RunSetup {
    bool device_from_csd = false;   // the record's device name left empty
    bool csd_without_video = false;
};
RunSetup setup;

struct Seen {
    int main_calls = 0;
    uint32_t pid = 0, status = 0xFFFFFFFF, result = 0xFFFFFFFF;
    uint32_t fct_A = 0, fct_B = 0, lct_A0 = 0, lct_B0 = 0, tall = 0;
    std::vector<uint32_t> fct_A_entries, fct_B_entries, lct_A0_entries, lct_B0_entries;
};
Seen seen;

// Scratch in guest memory: the names, argv and the status long.
constexpr uint32_t s_module = 0, s_params = 16, s_device = 32, s_argv = 48, s_status = 64;

void put_text(uint32_t at, const char* text) {
    for (uint32_t i = 0;; i++) {
        guest_write8(at + i, uint8_t(text[i]));
        if (!text[i]) break;
    }
}

void rewrite_csd_without_video() {
    const std::string csd = "0::RV=\"1.1\":\r1:/cd:SP#27:\r2:/ap:AD#27:\r4:/nvr:SZ#8:\r5:/ptr:CL=\"d\":\r";
    const std::string path = std::string(nvr_folder) + "/nvr_csd";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(csd.data(), 1, csd.size(), f);
    std::fclose(f);
}

}  // namespace

EMPTY_DOUBLE(prepare_mod_dir)

ROUTINE_DECL(intro_main, game_main_at);

// A3 = scratch, A4 = the parameter record.
ROUTINE(intro_main)
    COUNT(1);
    seen.main_calls++;
    CALL(pre_bumper_video_init);
    if (setup.csd_without_video) rewrite_csd_without_video();   // after the game has its display
    D0 = 256;
    TRAP0(F_SRqMem);
    A3 = A2;
    put_text(A3 + s_module, "cdi_bumper");
    put_text(A3 + s_params, bumper_default_params_name);
    put_text(A3 + s_device, "/vid");
    guest_write32(A3 + s_argv, A3 + s_module);
    guest_write32(A3 + s_argv + 4, 0);
    push_args({A3 + s_module, 0, 0x80});
    CALL(lib_load);
    A7 += 12;
    push_args({A3 + s_params, 0});
    CALL(lib_attach);
    A7 += 8;
    A4 = D0 + guest_read32(D0 + 0x30);
    guest_write32(A4 + 0, fct_A);
    guest_write32(A4 + 4, fct_B);
    guest_write32(A4 + 8, lct_A0);
    guest_write32(A4 + 12, lct_B0);
    guest_write32(A4 + 16, 480);
    guest_write32(A4 + 20, tall_display);
    guest_write32(A4 + 24, play_pcb);
    guest_write32(A4 + 28, 0);
    guest_write32(A4 + 32, plane_A_buf0);
    guest_write32(A4 + 36, plane_B_buf0);
    guest_write32(A4 + 40, 0);
    if (!setup.device_from_csd) put_text(A4 + 40, "/vid");
    guest_write32(A4 + 52, 0xEEEEEEEE);
    push_args({uint32_t(jt_fork.address()), A3 + s_module, A3 + s_argv, lib_environ, 0, 0, 4});
    CALL(lib_exec);
    A7 += 28;
    seen.pid = D0;
    push_args({A3 + s_status});
    CALL(lib_wait);
    A7 += 4;
    seen.status = guest_read32(A3 + s_status);
    seen.result = guest_read32(A4 + 52);
    seen.fct_A = fct_A;
    seen.fct_B = fct_B;
    seen.lct_A0 = lct_A0;
    seen.lct_B0 = lct_B0;
    seen.tall = tall_display;
    if (fct_A < fct_capacity && fct_B < fct_capacity && lct_A0 < lct_capacity && lct_B0 < lct_capacity) {
        seen.fct_A_entries = fct_table[fct_A].entries;
        seen.fct_B_entries = fct_table[fct_B].entries;
        seen.lct_A0_entries = lct_table[lct_A0].entries;
        seen.lct_B0_entries = lct_table[lct_B0].entries;
    }
    D0 = 0;
    RTS();
END_ROUTINE(intro_main)

namespace {

struct Outcome {
    int status;
    std::string log;
    std::vector<std::vector<uint32_t>> dumps;   // every dumped field, in order
};

Outcome run_intro(const char* tag, const BumperIntroPlan& intro, uint32_t dump_every = 0,
                  const std::string& script = "") {
    fs::path dir = fresh_folder(tag);
    fs::path program = dir / "program";
    fs::create_directories(program);
    EXPECT_TRUE(write_bumper_intro_files(intro, native(dir), "intro_"));
    const std::string description =
        "file cdi_vorn\n  vorn\nend\nfile cdi_bumper\n  bumper\nend\n" + bumper_intro_description(intro, "intro_");
    std::string bin = native(dir / "intro.bin"), error;
    EXPECT_TRUE(discbuild_write(description, native(dir), bin, native(dir / "intro.cue"), &error)) << error;
    seen = Seen{};
    withdraw_routine(game_main);   // this program serves main itself
    std::vector<std::string> words = {"--headless", bin};
    if (dump_every) words = {"--headless", "--dump", std::to_string(dump_every), bin};
    if (!script.empty()) words.insert(words.begin() + 1, {"--script", script});
    ProgramRun run = run_installed_program(program, words);
    Outcome out{run.status, run.log, {}};
    if (dump_every)
        for (uint64_t n = dump_every; n < 100000; n += dump_every) {
            std::vector<uint32_t> frame = read_dump(dump_path(program / "saves", n));
            if (frame.empty()) break;
            out.dumps.push_back(std::move(frame));
        }
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return out;
}

constexpr uint32_t nop = 0x10000000;

// A colour as the display shows it with its plane alone at full weight: each
// channel taken from the video range 16..235 to 0..255.
uint32_t shown_colour(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int v = int(rgb >> shift & 0xFF);
        const int d = std::max(v, 16) - 16;
        out |= uint32_t(std::min(d * 255 / 219, 255)) << shift;
    }
    return out;
}

TEST(BumperIntro, PlaysToItsEndCleansItsLinesAndLeavesResultZero) {
    setup = RunSetup{};
    const BumperIntroPlan intro;
    Outcome o = run_intro("bumper_intro", intro, 6);
    EXPECT_EQ(o.status, 0) << o.log;
    EXPECT_EQ(seen.main_calls, 1);
    EXPECT_EQ(seen.pid, 2u);
    EXPECT_EQ(seen.result, 0u) << o.log;
    EXPECT_EQ(seen.status, 0u);
    EXPECT_NE(o.log.find("F$Fork 'cdi_bumper' -> pid 2"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("child pid 2 exited (0)"), std::string::npos) << o.log;

    // The colour loads of the header block in plane A's FCT around the bank switch.
    ASSERT_GE(seen.fct_A_entries.size(), 150u);
    for (uint32_t k = 0; k < 64; k++) EXPECT_EQ(seen.fct_A_entries[21 + k], bumper_intro_colour(k)) << k;
    EXPECT_EQ(seen.fct_A_entries[20], 0xC3000000u);
    EXPECT_EQ(seen.fct_A_entries[85], 0xC3000001u);
    for (uint32_t k = 64; k < 128; k++) EXPECT_EQ(seen.fct_A_entries[86 + k - 64], bumper_intro_colour(k)) << k;
    // Both weights at 0 after the crossfade and the fade-out.
    EXPECT_EQ(seen.fct_A_entries[4], 0xDB000000u);
    EXPECT_EQ(seen.fct_B_entries[4], 0xDC000000u);
    // The intro's LCT instructions replaced by no-operations.
    const uint32_t row = (seen.tall ? 40u : 0u) / 2;
    ASSERT_GE(seen.lct_A0_entries.size(), 240u * 8);
    EXPECT_EQ(seen.lct_A0_entries[row * 8 + 0], nop);
    EXPECT_EQ(seen.lct_A0_entries[row * 8 + 1], nop);
    EXPECT_EQ(seen.lct_A0_entries[239 * 8 + 1], nop);
    EXPECT_EQ(seen.lct_B0_entries[row * 8 + 0], nop);

    // The frames: plane A alone at full weight shows each frame's colour
    // through the header's colour loads; they appear in frame order, and the
    // run ends black.
    ASSERT_FALSE(o.dumps.empty());
    std::vector<uint32_t> shown;
    const size_t middle = size_t(frame_height / 2) * frame_width + frame_width / 2;
    for (const std::vector<uint32_t>& d : o.dumps) {
        for (size_t f = 0; f < intro.frame_colours.size(); f++) {
            const uint32_t rgb = shown_colour(bumper_intro_colour(intro.frame_colours[f]) & 0xFFFFFF);
            if (d[middle] == rgb && (shown.empty() || shown.back() != f)) shown.push_back(uint32_t(f));
        }
    }
    std::string middles;
    for (const std::vector<uint32_t>& d : o.dumps) {
        char text[16];
        std::snprintf(text, sizeof text, " %06x", d[middle]);
        middles += text;
    }
    EXPECT_GE(shown.size(), 2u) << "frames seen at full weight:" << middles;
    for (size_t i = 1; i < shown.size(); i++) EXPECT_GT(shown[i], shown[i - 1]);
    // The crossfade brings the backdrop up to a grey that holds, and the
    // fade-out takes it down: the last dumps darken field by field.
    const size_t n = o.dumps.size();
    ASSERT_GE(n, 6u);
    for (size_t i = n - 5; i < n; i++) EXPECT_LT(o.dumps[i][middle] & 0xFF, o.dumps[i - 1][middle] & 0xFF) << i;
}

TEST(BumperIntro, OutcomeCodes) {
    struct Case {
        const char* what;
        RunSetup setup;
        bool item_missing;
        uint32_t result;
        std::string script = "";
        uint32_t tail = 20;
    };
    const Case cases[] = {
        {"a header without the frame-size item", {}, true, 0x999},
        {"no device name and a CSD without a type-3 line", {true, true}, false, 0x993},
        {"the device name from the CSD", {true, false}, false, 0},
        // A button held with the pointer moving from the first poll on: each
        // field after the intro arms its pointer signal raises the signal.
        {"button 1 held while the pointer moves", {}, false, 0x99A, "1:1:400,1:R:400"},
        {"button 2 held while the pointer moves", {}, false, 0x99A, "1:2:400,1:L:400"},
        {"a button let go long before the intro starts", {}, false, 0, "1:1:20"},
        {"the pointer moving without a button", {}, false, 0, "1:R:400"},
    };
    for (const Case& c : cases) {
        setup = c.setup;
        BumperIntroPlan intro;
        intro.header_item_missing = c.item_missing;
        intro.tail_sectors = c.tail;
        Outcome o = run_intro("bumper_outcome", intro, 0, c.script);
        EXPECT_EQ(o.status, 0) << c.what << o.log;
        EXPECT_EQ(seen.result, c.result) << c.what << "\n" << o.log;
        EXPECT_NE(o.log.find("child pid 2 exited"), std::string::npos) << c.what;
    }
    setup = RunSetup{};
}

}  // namespace
