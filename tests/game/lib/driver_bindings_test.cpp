// CD, audio, display-control, pointer and graphics-cursor bindings against
// the real drivers.
#include <gtest/gtest.h>

#include "game/lib/bindings.h"
#include "runtime/cdi/cd_file_manager.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/game/lib_support.h"

namespace {

// Calls the library's thin driver bindings on opened device paths and checks both sides: the
// registers, lib_errno and instruction counts the caller sees, and the driver state behind them,
// such as the FCT and LCT tables, pointer, cursor and play state. A test first gets a path number
// from open and passes it as the first argument of the bindings. expect_shape then checks the
// register convention they share. The last test also drives the event pump, so that disc sectors
// and signals arrive while a play is running.
class DriverBindings : public LibTest {
  protected:
    // The name is stored at text_area + 0x800, clear of the data the tests keep at the start of
    // text_area. The largest such block is 130 longs, 0x208 bytes.
    uint32_t open(const std::string& device) {
        put(text_area + 0x800, device);
        guest_write8(text_area + 0x800 + uint32_t(device.size()), 0);
        call(lib_open_at, {text_area + 0x800, 3});
        EXPECT_NE(D0, 0xFFFFFFFFu) << device;
        return D0;
    }
    // Driver-binding shape: D1 = the second argument on return, D2-D7 and A2-A6 kept.
    static void expect_shape(const LibCall& c, uint32_t second) {
        expect_kept(c);
        EXPECT_EQ(D1, second);
    }
};

TEST_F(DriverBindings, DisplayTablesAreCreatedLinkedAndWritten) {
    uint32_t v = open("/vid");
    LibCall c = call(dc_crfct_at, {v, 0, 150, 0x12});
    int32_t fct = int32_t(D0);
    // Asserted and not just expected, because the number indexes fct_table in the next lines.
    ASSERT_GE(fct, 0);
    EXPECT_TRUE(fct_table[fct].active);
    EXPECT_EQ(fct_table[fct].length, 150);
    EXPECT_EQ(fct_table[fct].creation_byte, 0x12);
    EXPECT_EQ(c.counts, 12);
    expect_shape(c, 0);

    c = call(dc_crlct_at, {v, 0, 480, 1});
    int32_t lct = int32_t(D0);
    ASSERT_GE(lct, 0);
    EXPECT_EQ(lct_table[lct].lines, 480);
    EXPECT_EQ(lct_table[lct].full_resolution, 1);
    EXPECT_EQ(c.counts, 13);
    // A second table, needed as the target of the link below.
    call(dc_crlct_at, {v, 0, 480, 1});
    int32_t lct2 = int32_t(D0);

    c = call(dc_llnk_at, {v, uint32_t(lct), 2, uint32_t(lct2), 0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 15);
    expect_shape(c, uint32_t(lct));

    c = call(dc_flnk_at, {v, uint32_t(fct), uint32_t(lct), 0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(fct_table[fct].start_lct, lct);
    EXPECT_EQ(c.counts, 13);

    c = call(dc_write_fct_instr_at, {v, uint32_t(fct), 3, 0x78123456});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(fct_table[fct].entries[3], 0x78123456u);
    EXPECT_EQ(c.counts, 14);

    c = call(dc_write_lct_instr_at, {v, uint32_t(lct), 10, 2, 0x10203040});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 15);

    // A block of 130 FCT entries from index 12.
    uint32_t buffer = text_area;
    // Each long carries its own index, so a shifted or short copy shows: entry 12 gets number 0
    // and entry 12 + 130 - 1 = 141 gets number 129.
    for (uint32_t i = 0; i < 130; i++) write32(buffer + 4 * i, 0x40000000u + i);
    c = call(dc_write_fct_at, {v, uint32_t(fct), 12, 130, buffer});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(fct_table[fct].entries[12], 0x40000000u);
    EXPECT_EQ(fct_table[fct].entries[141], 0x40000000u + 129);
    EXPECT_EQ(c.counts, 15);
    expect_shape(c, uint32_t(fct));
    // A0 lies outside the registers expect_kept covers, so its preservation needs a check of its
    // own.
    EXPECT_EQ(A0, c.before.a[0]);

    // Read back a block of LCT cells: 0, whatever the driver counted.
    c = call(dc_read_lct_at, {v, uint32_t(lct), 10, 0, 1, 8, buffer});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(read32(buffer + 8), 0x10203040u);
    EXPECT_EQ(c.counts, 16);
    c = call(dc_write_lct_at, {v, uint32_t(lct), 20, 0, 1, 8, buffer});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 17);

    c = call(dc_line_signal_at, {v, 500, 0});
    EXPECT_EQ(line_signal.signal, 500);
    EXPECT_EQ(line_signal.countdown, 0);
    EXPECT_EQ(c.counts, 13);
    c = call(dc_exec_at, {v, uint32_t(fct), uint32_t(fct)});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(executing_fct[0], fct);
    EXPECT_EQ(c.counts, 13);

    // D0 is 0 after dc_exec; a different value here keeps an old 0 from passing as the result.
    D0 = 0x7777;
    c = call(dc_setstat_15_at, {v, 1});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 12);
    EXPECT_EQ(c.yields, 1);   // the branch back to its trap
    c = call(dc_setstat_19_at, {v, 1});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 10);
    EXPECT_EQ(c.yields, 0);   // its trap follows its set-up
}

TEST_F(DriverBindings, DisplayFailuresSetErrnoUnderTheSecondArgumentsHighWord) {
    uint32_t v = open("/vid");
    // The high word 7 does not change the plane but has to turn up in the high word of lib_errno.
    uint32_t plane = 0x00070000;   // plane 0 in the low word
    // Creates tables until one attempt fails, with 64 attempts as the limit. The call after the
    // loop fails again on the full table, and that one is measured.
    for (int i = 0; i < 64 && D0 != 0xFFFFFFFFu; i++) call(dc_crfct_at, {v, plane, 4, 0});
    LibCall c = call(dc_crfct_at, {v, plane, 4, 0});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), 0x00070000u | E_TableFull);
    EXPECT_EQ(c.counts, 15);
    expect_shape(c, plane);

    // The high word 3 is the part expected back in lib_errno; the low word FFF0 names no table.
    c = call(dc_flnk_at, {v, 0x0003FFF0, 1, 0});   // no such FCT
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno) >> 16, 3u);
    EXPECT_EQ(c.counts, 15);
}

TEST_F(DriverBindings, PointerPositionIsPackedAndReadBackSignExtended) {
    uint32_t p = open("/ptr");
    LibCall c = call(pt_set_position_at, {p, 384, 240});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(pointer_position.x, 384);
    EXPECT_EQ(pointer_position.y, 240);
    EXPECT_EQ(c.counts, 13);
    expect_shape(c, 384);

    // Negative positions must survive being packed into 16 bits: -32767 becomes 0x8001 there and
    // has to be read back as 0xFFFF8001.
    c = call(pt_set_position_at, {p, uint32_t(-16), uint32_t(-32767)});
    EXPECT_EQ(pointer_position.x, -16);
    EXPECT_EQ(pointer_position.y, -32767);
    host_input.button1 = 1;
    host_input.button2 = 1;
    uint32_t out = text_area;
    // The read stores three longs, 12 bytes; the marker at offset 12 shows that it stops there.
    guest_fill(out, 0xEE, 16);
    c = call(pt_read_at, {p, out, out + 4, out + 8});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(read32(out), 0x8003u);
    EXPECT_EQ(int32_t(read32(out + 4)), -16);
    EXPECT_EQ(int32_t(read32(out + 8)), -32767);
    EXPECT_EQ(guest_read8(out + 12), 0xEE);
    EXPECT_EQ(c.counts, 21);
    expect_shape(c, out);
    // host_input is global, so both buttons are released again once the read has been checked.
    host_input = HostInput{};

    c = call(pt_setstat_4_at, {p, 1, 2});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 14);

    // A read on a path that is not open fails: errno without a high word, nothing stored.
    guest_fill(out, 0xEE, 16);
    c = call(pt_read_at, {40, out, out + 4, out + 8});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), uint32_t(E_BPNum));
    EXPECT_EQ(D1, out);
    EXPECT_EQ(c.counts, 12);
    EXPECT_TRUE(changed_outside(c, {{lib_errno.address(), lib_errno.address() + 4}}).empty());
}

TEST_F(DriverBindings, GraphicsCursorFunctions) {
    uint32_t v = open("/vid");
    LibCall c = call(gc_position_at, {v, uint32_t(-1), 5});
    EXPECT_EQ(graphics_cursor.x, -1);
    EXPECT_EQ(graphics_cursor.y, 5);
    EXPECT_EQ(c.counts, 14);
    expect_shape(c, uint32_t(-1));

    // gc_show takes the path alone, so there is no second argument to leave in D1 and the caller's
    // value has to come back. Distinct values in D1 and D3 make any change visible.
    D1 = 0x13572468;
    D3 = 0x0000ABCD;
    c = call(gc_show_at, {v});
    EXPECT_EQ(graphics_cursor.shown, 1);
    EXPECT_EQ(D1, 0x13572468u);
    EXPECT_EQ(D3, 0x0000ABCDu);
    EXPECT_EQ(c.counts, 10);
    c = call(gc_hide_at, {v});
    EXPECT_EQ(graphics_cursor.shown, 0);
    EXPECT_EQ(c.counts, 10);

    uint32_t bitmap = text_area;
    // Each row has one bit set, moving right by one and starting over after 16 rows. Row 17 is
    // therefore 0x8000 >> 1 = 0x4000, which tests a row in the second half of the pattern.
    for (uint32_t i = 0; i < 32; i++) write16(bitmap + 2 * i, uint16_t(0x8000u >> (i % 16)));
    c = call(gc_pattern_at, {v, 1, 2, 16, 32, 1, bitmap});
    EXPECT_EQ(graphics_cursor.hotspot_x, 1);
    EXPECT_EQ(graphics_cursor.hotspot_y, 2);
    EXPECT_EQ(graphics_cursor.width, 16);
    EXPECT_EQ(graphics_cursor.lines, 32);
    EXPECT_EQ(graphics_cursor.resolution, 1);
    EXPECT_EQ(graphics_cursor.pattern[17], 0x4000);
    EXPECT_EQ(c.counts, 18);
    expect_shape(c, 1);
    EXPECT_EQ(A0, c.before.a[0]);

    c = call(gc_color_at, {v, 0x80808080u});
    EXPECT_EQ(graphics_cursor.colour, 0x80808080u);
    EXPECT_EQ(c.counts, 11);
    // One long carries both coordinates: x in the high word, 0x10, and y in the low word, 0x20.
    c = call(gc_origin_at, {v, 0x00100020});
    EXPECT_EQ(graphics_cursor.origin_x, 0x10);
    EXPECT_EQ(graphics_cursor.origin_y, 0x20);
    EXPECT_EQ(c.counts, 12);
    c = call(gc_flash_at, {v, 0x11, 0x0305});
    EXPECT_EQ(graphics_cursor.flash, 0x0305u);
    EXPECT_EQ(c.counts, 15);
    // Only the kept registers are checked here, not D1 as expect_shape would.
    expect_kept(c);
}

TEST_F(DriverBindings, SoundMapsAndAttenuation) {
    uint32_t a = open("/ap");
    uint32_t q = text_area;
    D3 = 0x55550000;
    LibCall c = call(sm_creat_at, {a, 0x12, 18, q});
    uint32_t id = D0;
    ASSERT_NE(id, 0xFFFFFFFFu);
    // sm_creat has two results: the map number in D0 and a nonzero long stored through its last
    // argument.
    EXPECT_NE(read32(q), 0u);
    EXPECT_EQ(c.counts, 13);
    expect_shape(c, 0x12);
    EXPECT_EQ(A0, c.before.a[0]);
    EXPECT_EQ(A1, c.before.a[1]);

    uint32_t status = text_area + 0x100;
    c = call(sm_out_at, {a, id, status});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 12);
    expect_shape(c, id);
    EXPECT_EQ(A0, c.before.a[0]);

    c = call(sm_stat_at, {a, id});
    EXPECT_NE(D0, 0u);
    EXPECT_EQ(c.counts, 11);
    // Unlike the other bindings here, a failing sm_stat returns 0 and not -1, so the failure shows
    // in lib_errno. Map 99 does not exist, and the 9 in the high word of the argument is carried
    // into the error.
    c = call(sm_stat_at, {a, 0x00090000u | 99});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(uint32_t(lib_errno), 0x00090000u | E_BadSoundMap);
    EXPECT_EQ(c.counts, 13);

    D1 = 0x00AA00BB;
    c = call(sm_off_at, {a});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(D1, 0x00AA00BBu);
    EXPECT_EQ(D3, c.before.d[3]);
    EXPECT_EQ(c.counts, 11);

    c = call(sc_atten_at, {a, 0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 12);
    expect_shape(c, 0);
}

TEST_F(DriverBindings, PlayControlFailuresKeepThePcbHighWord) {
    uint32_t v = open("/vid");
    // The upper half of the PCB address, 0x20, ends up above the error code.
    LibCall c = call(ss_play_at, {v, 0x200000});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno) >> 16, 0x20u);
    EXPECT_NE(uint32_t(lib_errno) & 0xFFFF, 0u);
    EXPECT_EQ(D1, 0x200000u);
    EXPECT_EQ(c.counts, 12);
    // ss_abort has no second argument, so the high word of the error comes from whatever D1 held
    // at entry, here 0x0033.
    D1 = 0x00330000;
    c = call(ss_abort_at, {40});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), 0x00330000u | E_BPNum);
    EXPECT_EQ(D1, 0x00330000u);
    EXPECT_EQ(c.counts, 10);
    c = call(ss_setstat_39_at, {40});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 10);
    // SS_Abort on the audio path succeeds.
    uint32_t a = open("/ap");
    c = call(ss_abort_at, {a});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 11);
    expect_kept(c);
}

// Real-time play of a file on a builder disc: ss_play starts it and the
// sectors arrive in the PCL; played again from the start, ss_abort stops it
// before a sector is read.
TEST_F(DriverBindings, PlayOfARealTimeFileOnTheDiscAndItsAbort) {
    static const std::string bin = build_disc("lib_play", "rtfile rt fnum 1\n  record 2 ch 0 sm data seed 5\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    cd_reset();
    // A marker that neither the open nor a successful play or abort may overwrite; it is checked
    // after both.
    lib_errno = 0x5A5A5A5A;
    uint32_t f = open("rt");
    // The three control structures lie 0x100 apart, so the single fill of 0x300 bytes clears them
    // together.
    const uint32_t pcb = 0x0C0000, cil = 0x0C0100, pcl = 0x0C0200, buffer = 0x0D0000;
    guest_fill(pcb, 0, 0x300);
    guest_fill(buffer, 0, 2 * 2048);
    guest_write16(pcb + 2, 800);      // end-of-play signal
    guest_write32(pcb + 4, 1);        // one record
    guest_write32(pcb + 8, 1);        // channel 0
    guest_write32(pcb + 22, cil);     // data CIL
    // The data path is a chain: the PCB points to the CIL, its first entry (channel 0) to the PCL,
    // and the PCL to a buffer with room for two sectors.
    guest_write32(cil, pcl);
    guest_write16(pcl + 4, 801);      // PCL-full signal
    guest_write32(pcl + 10, buffer);
    guest_write32(pcl + 14, 2);

    LibCall c = call(ss_play_at, {f, pcb});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 13);
    expect_shape(c, pcb);
    EXPECT_EQ(uint32_t(lib_errno), 0x5A5A5A5Au);
    EXPECT_EQ(play_state.playing, 1);
    EXPECT_EQ(play_state.pcb, pcb);
    // Moving the clock to next_cd_time makes the next disc event due, and the pump then handles
    // it. The limit of 8 ends the loop if the play never finishes, and the check after it then
    // fails.
    for (int sector = 0; sector < 8 && play_state.playing; sector++) {
        cpu.instruction_count = next_cd_time;
        run_event_pump();
    }
    EXPECT_EQ(play_state.playing, 0);
    EXPECT_EQ(guest_read16(pcb) & 0x8100, 0x0100);   // done, no error
    EXPECT_EQ(guest_read32(pcl + 24), 2u * 2048u);
    bool same = true;
    // The builder's seed goes up by one per sector, so sector 0 is compared with pattern 5 and
    // sector 1 with pattern 6.
    for (uint32_t k = 0; k < 2; k++)
        for (uint32_t i = 0; i < 2048; i++)
            same = same && guest_read8(buffer + 2048 * k + i) == discbuild_pattern_byte(5 + k, i);
    EXPECT_TRUE(same) << "the PCL buffer holds the file's sectors";
    // The order matters: the PCL-full signal 801 is queued before the end-of-play signal 800.
    ASSERT_EQ(process_table[0].signal_count, 2);
    EXPECT_EQ(process_table[0].signal_queue[0], 801u);
    EXPECT_EQ(process_table[0].signal_queue[1], 800u);

    // From the start again, stopped at once.
    process_table[0].signal_count = 0;
    c = call(lib_lseek_at, {f, 0, 0});
    EXPECT_EQ(D0, 0u);
    // The PCB status and the PCL byte count still hold the first play's results, 0x0100 and 4096.
    // Without clearing the count, the check for 0 after the abort would fail.
    guest_write16(pcb, 0);
    guest_write32(pcb + 4, 1);
    guest_write8(pcl, 0);
    guest_write32(pcl + 24, 0);
    c = call(ss_play_at, {f, pcb});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(play_state.playing, 1);
    D1 = 0x00310000;
    c = call(ss_abort_at, {f});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 11);
    expect_shape(c, 0x00310000);
    EXPECT_EQ(play_state.playing, 0);
    EXPECT_EQ(uint32_t(lib_errno), 0x5A5A5A5Au);
    // Gives the disc time for four more events after the abort; none may deliver data or send a
    // signal.
    for (int sector = 0; sector < 4; sector++) {
        cpu.instruction_count = next_cd_time;
        run_event_pump();
    }
    EXPECT_EQ(guest_read32(pcl + 24), 0u);
    EXPECT_EQ(process_table[0].signal_count, 0);
    call(lib_close_at, {f});
    EXPECT_EQ(D0, f);
    disc_open(nullptr);
}

}  // namespace
