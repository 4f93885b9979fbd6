// Damaged game discs end to end: the released program's routines, nothing
// of this program registered, on copies of the synthetic game disc.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "runtime/machine/machine_state.h"
#include "host/host_main.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "tests/e2e_game/game_disc.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"

using namespace host_test;

namespace {

struct Seen {
    std::vector<size_t> colours;   // distinct colours of each field
};
Seen seen;
TEST(Probe, MissingDataFile) {
    fs::path dir = fresh_folder("probe");
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string error;
    ASSERT_TRUE(game_disc::write_game_disc(dir / "disc", &error)) << error;
    {
        // Opening for both reading and writing keeps the image's contents; with out alone the file
        // would be emptied.
        std::fstream f(native(dir / "disc" / "game.bin"), std::ios::in | std::ios::out | std::ios::binary);
        // Sectors are 2352 bytes in the raw image, so this is byte 407 of sector 19, at offset
        // 45095. A single byte is changed and the image keeps its size.
        f.seekp(19 * 2352 + 407);
        f.put('x');
    }
    ProgramRun run = run_installed_program(program, {"--headless", "--frames", "2000", "--dump", "1", native(dir / "disc" / "game.cue")});
    for (uint64_t n = 1; n < 2000; n++) {
        std::vector<uint32_t> f = read_dump(dump_path(program / "saves", n));
        // An empty result means there is no usable dump for this field, which ends the scan.
        if (f.empty()) break;
        // The set keeps each colour once, so its size is the number of distinct colours; 1 means a
        // field of one flat colour.
        std::set<uint32_t> c(f.begin(), f.end());
        seen.colours.push_back(c.size());
    }
    std::string s;
    // The printed index starts at 0 while dumps start at 1, so entry 0 describes field 1.
    for (size_t i = 0; i < seen.colours.size(); i++) s += std::to_string(i) + ":" + std::to_string(seen.colours[i]) + " ";
    std::printf("%s\nstatus %d\n", s.c_str(), run.status);
    std::printf("dir %s\n", native(dir).c_str()); std::printf("buf1 %06x draw %06x page_A %u\n", uint32_t(plane_A_buf1), uint32_t(draw_buffer), uint32_t(page_A));
    {
        // The tables and the decoder are read as the run left them, so this must come before
        // put_back_after_run.
        const std::vector<uint32_t>& e = fct_table[fct_A].entries;
        for (size_t i = 0; i < e.size() && i < 40; i++) std::printf("%08x ", e[i]);
        std::printf("\n");
        for (int k = 0; k < 8; k++) std::printf("clut%d %06x ", k, decoder.clut[k]);
        std::printf("icm %x tcr %x order %x tc %x\n", decoder.icm, decoder.tcr, decoder.plane_order, decoder.plane[0].transparent_colour); std::printf("mask %06x icf %d %d\n", decoder.plane[0].mask_colour, decoder.plane[0].icf, decoder.plane[1].icf);
        const std::vector<uint32_t>& l = lct_table[lct_A1].entries;
        for (size_t i = 0; i < l.size() && i < 16; i++) std::printf("%08x ", l[i]);
        std::printf("\n");
    }
    // A coarse sample of the second page: 16 lines from 80 to 155, each with 29 bytes from columns
    // 120 to 288, at 416 bytes per line.
    for (uint32_t y = 80; y < 160; y += 5) {
        for (uint32_t x = 120; x < 290; x += 6) std::printf("%02x", guest_read8(plane_A_buf1 + 416 * y + x));
        std::printf("\n");
    }
    put_back_after_run();
}

}  // namespace
