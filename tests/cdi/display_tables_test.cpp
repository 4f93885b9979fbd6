#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/os9/syscall.h"
#include "tests/cdi/video_test_support.h"
#include "tests/support/fatal_capture.h"

class DisplayTables : public ::testing::Test {
  protected:
    void SetUp() override { video_test_reset(); }
    void TearDown() override {
        host_services = default_host_services();
        log_level = 1;
    }
};

TEST_F(DisplayTables, CreatesFctsFromTheLowestFreeIdUntilFull) {
    LogCapture log;
    log_level = 2;
    EXPECT_EQ(dc_call(0, 3, 150, 0x1AB), 0u);   // plane = D3 & 1, creation byte = low byte of D5
    EXPECT_EQ(cpu.d[0], 1u);
    const FctRecord& f = fct_table[1];
    EXPECT_EQ(f.active, 1);
    EXPECT_EQ(f.plane, 1);
    EXPECT_EQ(f.length, 150);
    EXPECT_EQ(f.creation_byte, 0xAB);
    ASSERT_EQ(f.entries.size(), 151u);
    EXPECT_EQ(f.entries[0], 0x10000000u);
    EXPECT_EQ(f.entries[149], 0x10000000u);
    EXPECT_EQ(f.entries[150], 0u);
    EXPECT_EQ(f.start_lct, 0);
    EXPECT_NE(log.text().find("DC_CrFCT plane 1 len 150 -> 1\n"), std::string::npos);

    for (int id = 2; id <= 31; id++) {
        ASSERT_EQ(dc_call(0, 0, 4), 0u);
        EXPECT_EQ(cpu.d[0], uint32_t(id));
    }
    cpu.d[0] = 77;
    EXPECT_EQ(dc_call(0, 0, 4), 189u);
    EXPECT_EQ(cpu.d[0], 77u);
    EXPECT_EQ(dc_call(5, 7), 0u);   // delete 7: the next creation reuses it
    EXPECT_FALSE(fct_table[7].active);
    EXPECT_EQ(dc_call(0, 0, 4), 0u);
    EXPECT_EQ(cpu.d[0], 7u);
}

TEST_F(DisplayTables, HalfResolutionLctsHalveLineNumbers) {
    LogCapture log;
    log_level = 2;
    int32_t half = new_lct(0, 480, 0);
    EXPECT_EQ(lct_table[half].lines, 240);
    EXPECT_NE(log.text().find("DC_CrLCT plane 0 lines 240 -> 1\n"), std::string::npos);
    int32_t odd = new_lct(1, 5, 0);
    EXPECT_EQ(lct_table[odd].lines, 3);
    int32_t full = new_lct(0, 40, 1);
    EXPECT_EQ(lct_table[full].lines, 40);
    EXPECT_EQ(lct_table[full].entries.size(), 320u);

    EXPECT_EQ(dc_call(10, half, 11, 3, 0xC3000002), 0u);   // line 11 is row 5
    EXPECT_EQ(lct_table[half].entries[5 * 8 + 3], 0xC3000002u);
    EXPECT_EQ(dc_call(9, half, 10, 3), 0u);
    EXPECT_EQ(cpu.d[0], 0xC3000002u);
    EXPECT_EQ(dc_call(9, half, 480, 3), 0u);   // row 240: outside
    EXPECT_EQ(cpu.d[0], 0u);
    EXPECT_EQ(dc_call(9, half, 10, 8), 0u);
    EXPECT_EQ(cpu.d[0], 0u);

    // Function 27 takes rows as they are: row 10, not line 10.
    dc_call(10, half, 20, 0, 0x11111111);
    guest_fill(0x1000, 0xEE, 16);
    EXPECT_EQ(dc_call(27, half, 10, 0, 1, 1, 0x1000), 0u);
    EXPECT_EQ(cpu.d[0], 1u);
    EXPECT_EQ(guest_read32(0x1000), 0x11111111u);
    EXPECT_EQ(dc_call(28, half, 10, 1, 1, 1, 0x1000), 0u);
    EXPECT_EQ(lct_table[half].entries[10 * 8 + 1], 0x11111111u);
    // Full-resolution tables are never halved.
    EXPECT_EQ(dc_call(10, full, 11, 0, 0xC4000000), 0u);
    EXPECT_EQ(lct_table[full].entries[11 * 8], 0xC4000000u);
}

TEST_F(DisplayTables, LctRectanglesCopyTwoGuestLinesPerHalfRow) {
    int32_t id = new_lct(0, 480, 0);
    for (int row = 0; row < 240; row++)
        for (int column = 0; column < 8; column++) write_lct_entry(id, row, column, uint32_t(row << 8 | column));
    guest_fill(0x2000, 0xEE, 64);
    // Lines 20..23 (rows 10, 10, 11, 11), columns 6..8 (8 is outside).
    EXPECT_EQ(dc_call(7, id, 20, 6, 4, 3, 0x2000), 0u);
    EXPECT_EQ(cpu.d[0], 8u);
    const uint32_t expected_rows[4] = {10, 10, 11, 11};
    for (int l = 0; l < 4; l++) {
        EXPECT_EQ(guest_read32(0x2000 + uint32_t(l * 3 + 0) * 4), expected_rows[l] << 8 | 6) << l;
        EXPECT_EQ(guest_read32(0x2000 + uint32_t(l * 3 + 1) * 4), expected_rows[l] << 8 | 7) << l;
        EXPECT_EQ(guest_read32(0x2000 + uint32_t(l * 3 + 2) * 4), 0xEEEEEEEEu) << l;   // column 8: untouched
    }
    // Writing back: the second guest line of a row wins.
    for (uint32_t i = 0; i < 12; i++) guest_write32(0x3000 + i * 4, 0xA0000000 | i);
    cpu.d[0] = 55;
    EXPECT_EQ(dc_call(8, id, 20, 6, 4, 3, 0x3000), 0u);
    EXPECT_EQ(cpu.d[0], 55u);   // unchanged
    EXPECT_EQ(lct_table[id].entries[10 * 8 + 6], 0xA0000003u);
    EXPECT_EQ(lct_table[id].entries[11 * 8 + 7], 0xA000000Au);
}

TEST_F(DisplayTables, RectanglesOfAnySizeVisitOnlyTheTable) {
    LogCapture log;
    int32_t id = new_lct(0, 8, 1);
    // 32767 x 32767 cells from line -5, column -3: only the 8 x 8 inside count,
    // and the first clipped call is logged once.
    EXPECT_EQ(dc_call(7, id, -5, -3, 32767, 32767, 0x400000), 0u);
    EXPECT_EQ(cpu.d[0], 64u);
    // Cell (line 0, column 0) of the rectangle starting at (-5, -3) is at (5 * 32767 + 3) * 4.
    EXPECT_EQ(guest_read32(0x400000 + (5u * 32767 + 3) * 4), 0x10000000u);
    EXPECT_EQ(dc_call(7, id, 100, 0, 5, 8, 0x400000), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    EXPECT_EQ(dc_call(7, id, 0, 0, -4, 8, 0x400000), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    size_t first = log.text().find("LCT cells outside the table");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.text().find("LCT cells outside the table", first + 1), std::string::npos);

    // Half resolution: line -1 truncates to row 0.
    int32_t half = new_lct(0, 4, 0);
    write_lct_entry(half, 0, 0, 0x12345678);
    EXPECT_EQ(dc_call(7, half, -1, 0, 1, 1, 0x5000), 0u);
    EXPECT_EQ(cpu.d[0], 1u);
    EXPECT_EQ(guest_read32(0x5000), 0x12345678u);
}

TEST_F(DisplayTables, FctEntriesAreReadAndWrittenInsideTheTableOnly) {
    int32_t id = new_fct(0, 4);
    for (uint32_t i = 0; i < 6; i++) guest_write32(0x6000 + i * 4, 0xC0000000 | i);
    EXPECT_EQ(dc_call(2, id, -1, 6, 0, 0, 0x6000), 0u);   // entries -1..4: 0..3 stored
    EXPECT_EQ(fct_table[id].entries[0], 0xC0000001u);
    EXPECT_EQ(fct_table[id].entries[3], 0xC0000004u);
    EXPECT_EQ(fct_table[id].entries[4], 0u);   // the extra entry stays
    EXPECT_EQ(dc_call(2, id, 0, 0, 0, 0, 0x6000), 0u);   // count 0 writes nothing
    EXPECT_EQ(fct_table[id].entries[0], 0xC0000001u);

    guest_fill(0x7000, 0xEE, 32);
    EXPECT_EQ(dc_call(1, id, 2, 4, 0, 0, 0x7000), 0u);   // 2..5: 4 and 5 skipped
    EXPECT_EQ(guest_read32(0x7000), 0xC0000003u);
    EXPECT_EQ(guest_read32(0x7004), 0xC0000004u);
    EXPECT_EQ(guest_read32(0x7008), 0xEEEEEEEEu);

    EXPECT_EQ(dc_call(4, id, 1, int32_t(0xDB00002A)), 0u);   // D5 taken whole
    EXPECT_EQ(fct_table[id].entries[1], 0xDB00002Au);
    EXPECT_EQ(dc_call(4, id, 4, 0x1234), 0u);   // index = length: ignored
    EXPECT_EQ(fct_table[id].entries[4], 0u);

    EXPECT_EQ(dc_call(3, id, 1), 0u);
    EXPECT_EQ(cpu.d[0], 0xDB00002Au);
    EXPECT_EQ(dc_call(3, id, 4), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    cpu.d[2] = 3;
    cpu.d[3] = uint32_t(id);
    cpu.d[4] = 3;
    EXPECT_EQ(ucm_getstat(SS_DC), 0u);
    EXPECT_EQ(cpu.d[0], 0xC0000004u);
}

TEST_F(DisplayTables, BadTableIdsAnswer188AndChangeNothing) {
    int32_t fct = new_fct(0, 4);
    int32_t lct = new_lct(0, 4, 1);
    dc_call(11, new_lct(0, 4, 1));   // a deleted LCT id
    const int32_t deleted_lct = 2;
    struct Case {
        uint32_t function;
        int32_t d3, d4, d5;
    };
    const Case cases[] = {
        {1, 0, 0, 1},       {1, 32, 0, 1},  {2, 5, 0, 1},           {3, -1, 0, 0},           {4, 31, 0, 0},
        {7, 0, 0, 0},       {7, 64, 0, 0},  {8, deleted_lct, 0, 0}, {9, 63, 0, 0},           {10, 100, 0, 0},
        {27, 0, 0, 0},      {28, 65, 0, 0}, {12, 9, lct, 0},        {12, fct, deleted_lct, 0}, {12, fct, 0, 0},
        {13, deleted_lct, 0, lct}, {13, lct, 0, deleted_lct}, {13, lct, 0, 64},
    };
    for (const Case& c : cases) {
        cpu.d[0] = 0x5555;
        EXPECT_EQ(dc_call(c.function, c.d3, c.d4, c.d5, 0, 1, 0x8000), 188u) << "fn " << c.function << " d3 " << c.d3;
        EXPECT_EQ(cpu.d[0], 0x5555u) << c.function;
    }
    for (uint32_t e : lct_table[lct].entries) EXPECT_EQ(e, 0x10000000u);
    EXPECT_EQ(fct_table[fct].start_lct, 0);
    // Deleting an id that is not in use does nothing and succeeds.
    EXPECT_EQ(dc_call(5, 0), 0u);
    EXPECT_EQ(dc_call(5, 30), 0u);
    EXPECT_EQ(dc_call(11, 99), 0u);
    EXPECT_TRUE(fct_table[fct].active);
}

TEST_F(DisplayTables, FlnkAndLlnkHalveByTheTableEachLineBelongsTo) {
    LogCapture log;
    log_level = 2;
    int32_t fct = new_fct(0, 10);
    int32_t half = new_lct(0, 480, 0);
    int32_t full = new_lct(0, 40, 1);
    EXPECT_EQ(dc_call(12, fct, half, 41), 0u);
    EXPECT_EQ(fct_table[fct].start_lct, half);
    EXPECT_EQ(fct_table[fct].start_line, 20);
    EXPECT_NE(log.text().find("DC_FLnk fct 1 -> lct 1 line 41\n"), std::string::npos);

    // Source row halved by the source, target line by the target.
    EXPECT_EQ(dc_call(13, full, 7, half, 40), 0u);
    EXPECT_EQ(lct_table[full].entries[7 * 8 + 7], 0x20000000u + uint32_t(half) * 4096 + 20);
    EXPECT_EQ(dc_call(13, half, 7, full, 40), 0u);
    EXPECT_EQ(lct_table[half].entries[3 * 8 + 7], 0x20000000u + uint32_t(full) * 4096 + 40);
    EXPECT_NE(log.text().find("DC_LLnk lct 1 line 7 -> lct 2 line 40\n"), std::string::npos);
}

TEST_F(DisplayTables, LlnkMasksItsFieldsSoThatArgumentsCannotCorruptTheJump) {
    int32_t source = new_lct(0, 8, 1);
    int32_t target = new_lct(0, 8, 1);
    // A negative target line stays inside the 12 line bits: added unmasked,
    // -1 would have turned the jump into one to table target - 1.
    EXPECT_EQ(dc_call(13, source, 1, target, uint32_t(-1)), 0u);
    EXPECT_EQ(lct_table[source].entries[1 * 8 + 7], 0x20000000u | uint32_t(target) << 12 | 0xFFF);
    EXPECT_EQ(dc_call(13, source, 2, target, 0x7FFF), 0u);
    EXPECT_EQ(lct_table[source].entries[2 * 8 + 7], 0x20000000u | uint32_t(target) << 12 | 0xFFF);
    // A target that is not a table is refused, nothing stored.
    EXPECT_EQ(dc_call(13, source, 3, -2, 0), 188u);
    EXPECT_EQ(lct_table[source].entries[3 * 8 + 7], 0x10000000u);
    // A source row outside the table is skipped.
    EXPECT_EQ(dc_call(13, source, 8, target, 0), 0u);
    EXPECT_EQ(dc_call(13, source, -1, target, 0), 0u);
    for (int row = 3; row < 8; row++) EXPECT_EQ(lct_table[source].entries[size_t(row) * 8 + 7], 0x10000000u);
}

TEST_F(DisplayTables, ExecLineSignalAndIgnoredFunctions) {
    LogCapture log;
    log_level = 2;
    EXPECT_EQ(dc_call(14, 9, -3), 0u);   // no check
    EXPECT_EQ(executing_fct[0], 9);
    EXPECT_EQ(executing_fct[1], -3);
    EXPECT_NE(log.text().find("DC_Exec 9 -3\n"), std::string::npos);

    current_process = &process_table[1];
    EXPECT_EQ(dc_call(17, 0xFFF4, 2), 0u);   // signal read unsigned
    EXPECT_EQ(line_signal.signal, 0xFFF4);
    EXPECT_EQ(line_signal.countdown, 2);
    EXPECT_EQ(line_signal.pid, 2);
    EXPECT_EQ(dc_call(18), 0u);
    EXPECT_EQ(line_signal.countdown, -1);

    cpu.d[0] = 9;
    EXPECT_EQ(dc_call(15, 4), 0u);
    EXPECT_EQ(dc_call(16, 5), 0u);
    EXPECT_EQ(cpu.d[0], 9u);
    EXPECT_EQ(dc_call(19, 6), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    EXPECT_NE(log.text().find("DC fn f (4) ignored\n"), std::string::npos);
    EXPECT_NE(log.text().find("DC fn 10 (5) ignored\n"), std::string::npos);
    EXPECT_NE(log.text().find("DC fn 13 (6) ignored\n"), std::string::npos);
}

TEST_F(DisplayTables, UnimplementedFunctionsAndCodesAreLogged) {
    LogCapture log;
    EXPECT_EQ(dc_call(20, 1, 2, 3, 4, -5), 0u);
    EXPECT_EQ(dc_call(29, -1), 0u);
    EXPECT_NE(log.text().find("DC function 14 not implemented (d3=1 d4=2 d5=3 d6=4 d7=-5)\n"), std::string::npos);
    EXPECT_NE(log.text().find("DC function 1d not implemented (d3=-1"), std::string::npos);
    cpu.d[2] = 7;
    EXPECT_EQ(ucm_setstat(0x40), E_UnkSvc);
    EXPECT_NE(log.text().find("UCM setstat 40 fn 7 not implemented\n"), std::string::npos);
    EXPECT_EQ(ucm_getstat(SS_DC), E_UnkSvc);   // only function 3
    EXPECT_NE(log.text().find("UCM getstat 56 fn 7 not implemented\n"), std::string::npos);
}

TEST_F(DisplayTables, NegativeSizesMakeTablesThatHoldNothing) {
    LogCapture log;
    int32_t fct = new_fct(0, -5);
    EXPECT_EQ(fct_table[fct].length, -5);
    EXPECT_EQ(fct_table[fct].entries.size(), 1u);
    EXPECT_EQ(dc_call(4, fct, 0, 0x12), 0u);
    EXPECT_EQ(dc_call(3, fct, 0), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    int32_t lct = new_lct(0, -7, 0);
    EXPECT_EQ(lct_table[lct].lines, -3);
    EXPECT_TRUE(lct_table[lct].entries.empty());
    EXPECT_EQ(dc_call(10, lct, 0, 0, 1), 0u);
    EXPECT_EQ(dc_call(7, lct, -1, 0, 4, 8, 0x1000), 0u);
    EXPECT_EQ(cpu.d[0], 0u);
    EXPECT_NE(log.text().find("negative FCT length (-5)"), std::string::npos);
    EXPECT_NE(log.text().find("negative LCT line count (-3)"), std::string::npos);
}

static std::vector<uint32_t> flips;

TEST_F(DisplayTables, DisplayInstructionsSetTheRegisters) {
    flips.clear();
    host_services.smooth_plane_flip = [](uint32_t address) { flips.push_back(address); };
    execute_display_instruction(1, 0x4F123456);
    EXPECT_EQ(decoder.plane[1].display_address, 0x123456u);
    EXPECT_EQ(decoder.plane[1].start_loaded, 1);
    EXPECT_EQ(flips, std::vector<uint32_t>{0x123456});

    struct Case {
        int plane;
        uint32_t instruction;
        const void* field;
        uint32_t expected;
    };
    const PlaneRegisters& a = decoder.plane[0];
    const PlaneRegisters& b = decoder.plane[1];
    const Case cases[] = {
        {0, 0x7B000302, &a.display_parameters, 0x302},
        {1, 0x78000002, &b.display_parameters, 2},
        {0, 0xC0480B03, &decoder.icm, 0x480B03},
        {0, 0xC1800108, &decoder.tcr, 0x800108},
        {0, 0xC2000001, &decoder.plane_order, 1},
        {1, 0xC4010203, &a.transparent_colour, 0x010203},
        {0, 0xC6040506, &b.transparent_colour, 0x040506},
        {1, 0xC7030303, &a.mask_colour, 0x030303},
        {0, 0xC9070707, &b.mask_colour, 0x070707},
        {1, 0xCA108080, &a.dyuv_start, 0x108080},
        {0, 0xCB208181, &b.dyuv_start, 0x208181},
        {1, 0xD5654321, &decoder.region[5], 0x654321},
        {0, 0xD81234FF, &decoder.backdrop, 0xF},
        {1, 0xDBFFFFC5, &a.icf, 5},
        {0, 0xDC000040, &b.icf, 0},
    };
    for (const Case& c : cases) {
        execute_display_instruction(c.plane, c.instruction);
        EXPECT_EQ(*static_cast<const uint32_t*>(c.field), c.expected) << std::hex << c.instruction;
    }
    execute_display_instruction(0, 0xD9800005);
    EXPECT_EQ(a.mosaic_on, 1);
    EXPECT_EQ(a.mosaic_factor, 5);
    execute_display_instruction(1, 0xDA7FFF03);
    EXPECT_EQ(b.mosaic_on, 0);
    EXPECT_EQ(b.mosaic_factor, 3);
    EXPECT_EQ(flips.size(), 1u);
}

TEST_F(DisplayTables, PlaneBTablesCannotSetCodingTransparencyOrOrder) {
    decoder.icm = 0x0303;
    decoder.tcr = 0x0808;
    decoder.plane_order = 1;
    execute_display_instruction(1, 0xC0000000);
    execute_display_instruction(1, 0xC1000000);
    execute_display_instruction(1, 0xC2000000);
    EXPECT_EQ(decoder.icm, 0x0303u);
    EXPECT_EQ(decoder.tcr, 0x0808u);
    EXPECT_EQ(decoder.plane_order, 1u);
}

TEST_F(DisplayTables, ClutColoursGoToTheExecutingPlanesBank) {
    execute_display_instruction(1, 0xC3000002);
    execute_display_instruction(1, 0x80112233);
    execute_display_instruction(1, 0xBF445566);
    EXPECT_EQ(decoder.clut[128], 0x112233u);
    EXPECT_EQ(decoder.clut[191], 0x445566u);
    execute_display_instruction(0, 0x81778899);   // plane A is still on bank 0
    EXPECT_EQ(decoder.clut[1], 0x778899u);
    execute_display_instruction(0, 0xC30000FF);   // operand & 3
    EXPECT_EQ(decoder.plane[0].clut_bank, 3);
    execute_display_instruction(0, 0x80ABCDEF);
    EXPECT_EQ(decoder.clut[192], 0xABCDEFu);
}

TEST_F(DisplayTables, OtherOpcodesAndJumpsChangeNothing) {
    video_init();
    DecoderRegisters before = decoder;
    const uint32_t nothing[] = {0x10000000, 0x20001005, 0x2FFFFFFF, 0x00123456, 0x3F000000, 0x50000001,
                                0x5F000000, 0x70000001, 0x77000000, 0xC5FFFFFF, 0xC8FFFFFF, 0xCC000001,
                                0xCF000001, 0xDD000001, 0xFF000001};
    for (uint32_t instruction : nothing) {
        execute_display_instruction(0, instruction);
        execute_display_instruction(1, instruction);
    }
    EXPECT_EQ(std::memcmp(&before, &decoder, sizeof decoder), 0);
    execute_display_instruction(0, 0x60000000);
    execute_display_instruction(1, 0x6F000000);
    EXPECT_EQ(decoder.signal_count, 2);
}
