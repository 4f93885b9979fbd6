// The buffer and table layout: every pointer of the memory plan, the slot
// record tables, the cmap table, the row offsets, and the buffer clears.
#include <gtest/gtest.h>

#include "game/core/buffer_layout.h"
#include "tests/game/core_support.h"

namespace {

// Runs the layout and clear routines on three blocks whose addresses are set by hand, and compares
// the pointers, tables and bytes they leave with literal offsets. The fixture places the blocks
// before each test; the whole-plan test runs the layout together with its three table routines,
// and the later tests run those routines one at a time on chosen base pointers. Besides the
// results, the tests pin the instruction counts and yields charged, so a changed loop shape or
// step order fails even when the memory comes out right.
constexpr uint32_t block_A = 0x200000;
constexpr uint32_t block_B = 0x280000;
constexpr uint32_t block_load = 0x300000;

// Stores the block and plane pointers that the routines under test read. The offsets follow from
// the image sizes: 32 + 416 x 240 = 99872 = 0x18620 for the second plane-A image, another 99840
// bytes to the display block at 0x30C20, and steps of 384 x 240 = 92160 = 0x16800 on plane B.
class BufferLayout : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        draw_buffer = block_A;
        plane_A_buf0 = block_A;
        plane_A_buf1 = block_A + 0x18620;
        display_block = block_A + 0x30C20;
        plane_B_block = block_B;
        plane_B_buf0 = block_B;
        plane_B_buf1 = block_B + 0x16800;
        plane_B_buf2 = block_B + 0x2D000;
        pf_block = block_B + 0x43800;
        load_block = block_load;
    }
};

// A global's name with a function that reads it, so the value is fetched at the comparison and not
// when the table is built.
struct Pointer {
    const char* name;
    uint32_t (*value)();
    uint32_t expected;
};

// The lambda captures nothing, which lets it convert to the plain function pointer in Pointer. The
// argument must therefore be a global, and its spelling becomes the label of a failure.
#define POINTER(global, expected) {#global, [] { return uint32_t(global); }, (expected)}

TEST_F(BufferLayout, EveryPointerOfTheMemoryPlan) {
    const uint32_t display = block_A + 0x30C20, pf = block_B + 0x43800;
    LibCall c = call(align_buffers_and_tables_at, {});
    const Pointer pointers[] = {
        POINTER(macro_block_buf, block_load),
        POINTER(area_data_buf, block_load + 0x800),
        POINTER(pf_load_buf_c, block_load + 0x14800),
        POINTER(record_buf, block_load + 0x17400),
        POINTER(effects_buf_a, block_load + 0x17C00),
        POINTER(rtr_block, display),
        POINTER(row_offsets, display + 514),
        POINTER(plane_A_line_table, display + 1474),
        POINTER(pf_line_table, display + 2434),
        POINTER(palette_block, display + 5314),
        POINTER(menu_icons, display + 5834),
        POINTER(pf_load_buf, display + 29386),
        POINTER(label_images, display + 29386),
        POINTER(projectile_cmap_buf, display + 49866),
        POINTER(projectile_buf, display + 51258),
        POINTER(hero_graphics, display + 54330),
        POINTER(cmap_buf_a, display + 78906),
        POINTER(effects_buf_b, display + 80298),
        POINTER(pf_map, pf),
        POINTER(cmap_buf_b, pf + 18432),
        POINTER(projectile_data_buf, pf + 22608),
        POINTER(sprite_record_buf, pf + 24656),
        POINTER(pf_info, pf + 28752),
        POINTER(sprite_defs, pf + 28784),
        POINTER(riding_paths, pf + 32848),
        POINTER(riding_paths_b, pf + 33226),
        POINTER(slot_image_high, pf + 33604),
        POINTER(slot_image_low, pf + 34108),
    };
    for (const Pointer& p : pointers) EXPECT_EQ(p.value(), p.expected) << p.name;
    // The blocks' ends: effects_buf_b runs to the end of the display block,
    // effects_buf_a to the end of the load block, the playfield's plan stays
    // inside its block.
    EXPECT_EQ(uint32_t(effects_buf_b) + 11862, display + 92160);
    EXPECT_EQ(uint32_t(effects_buf_a) + 32768, block_load + 0x1FC00);
    // 504 is the distance from slot_image_high to slot_image_low, 34108 - 33604. With 6348 bytes
    // more the plan reaches 34108 + 504 + 6348 = 40960, the end of the playfield block.
    EXPECT_EQ(uint32_t(slot_image_low) + 504 + 6348, pf + 40960);
    // The layout's own 67 counts, then those of the slot, cmap and row-offset routines. The tests
    // below pin the same parts one by one, which shows where a wrong total comes from.
    EXPECT_EQ(c.counts, 67 + 814 + 102 + 3607);
    EXPECT_EQ(c.yields, 3 * 19 + 5 + 239);
    expect_kept(c);
    // Nothing but the data area and the row offsets changes.
    EXPECT_TRUE(changed_outside_data(c, {{display + 514, display + 514 + 960}}).empty());
    // The three table routines ran.
    EXPECT_EQ(read32(display + 514 + 4 * 239), 99424u);
    // The last cmap starts 1392 bytes into projectile_cmap_buf, at display + 49866 + 1392 =
    // display + 51258. That is also where projectile_buf starts, so moving either pointer breaks
    // the match.
    EXPECT_EQ(uint32_t(cmap_table[5]), uint32_t(projectile_buf));
    EXPECT_EQ(uint32_t(slot_images), uint32_t(sprite_record_buf) + 1920);
}

// Slot 0 points at the hero's own records, slots 1 to 20 at records in sprite_record_buf. The
// buffer holds three arrays back to back: 20 x 32 bytes, 20 x 48 bytes from 640 and 20 x 16 bytes
// from 1600, ending at 1920 where slot_images points.
TEST_F(BufferLayout, SlotRecordTables) {
    sprite_record_buf = 0x2C9850;
    LibCall c = call(init_sprite_buffer_addresses_at, {});
    const uint32_t base = 0x2C9850;
    EXPECT_EQ(uint32_t(slot_block_info[0]), uint32_t(hero_block_info.address()));
    EXPECT_EQ(uint32_t(slot_info[0]), uint32_t(hero_sprite_info.address()));
    EXPECT_EQ(uint32_t(slot_position[0]), uint32_t(hero_position.address()));
    for (uint32_t s = 1; s <= 20; s++) {
        EXPECT_EQ(uint32_t(slot_block_info[s]), base + 32 * (s - 1)) << s;
        EXPECT_EQ(uint32_t(slot_info[s]), base + 640 + 48 * (s - 1)) << s;
        EXPECT_EQ(uint32_t(slot_position[s]), base + 1600 + 16 * (s - 1)) << s;
    }
    // The last 48-byte record starts at 640 + 19 x 48 = 1552 and ends at 1600, exactly where the
    // position records begin.
    EXPECT_EQ(uint32_t(slot_info[20]), base + 1552);
    EXPECT_EQ(uint32_t(slot_position[1]), base + 1600);
    EXPECT_EQ(uint32_t(slot_images), base + 1920);
    EXPECT_EQ(c.counts, 814);
    EXPECT_EQ(c.yields, 3 * 19);   // 20 entries a table
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c).empty());
}

// The layout's own counts per step, with the table routines served by
// doubles: 63 up to and including the first call, 1 for each of the other
// two, 2 for the return.
TEST_F(BufferLayout, TheLayoutCallsTheTableRoutinesInOrder) {
    // With the table routines replaced, the counts that remain are the layout's own; their loops
    // are gone too, hence the zero yields below.
    install_doubles({{init_sprite_buffer_addresses_at, recording_double},
                     {init_cmap_addresses_at, recording_double},
                     {init_table_widths_at, recording_double}});
    // A zero count empties the call log, so that the entries read back belong to the call that
    // follows.
    write32(call_log_at, 0);
    LibCall c = call(align_buffers_and_tables_at, {});
    std::vector<LoggedCall> calls = logged_calls();
    const uint32_t expected[] = {init_sprite_buffer_addresses_at, init_cmap_addresses_at, init_table_widths_at};
    const int64_t step_counts[] = {63, 1, 1};
    uint32_t clock = uint32_t(c.before.instruction_count);
    // Ends the test on a wrong number of calls, because the loop below indexes the log without a
    // check of its own.
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(calls[i].entry, expected[i]) << i;
        EXPECT_EQ(int64_t(calls[i].clock - clock), step_counts[i]) << "call " << i;
        clock = calls[i].clock;
    }
    EXPECT_EQ(c.counts, 67);
    EXPECT_EQ(c.yields, 0);
    expect_kept(c);
}

// Entry 0 comes from cmap_buf_a, entries 1 to 3 from cmap_buf_b and entries 4 and 5 from
// projectile_cmap_buf, with 1392 bytes from one cmap to the next inside a buffer.
TEST_F(BufferLayout, CmapTable) {
    cmap_buf_a = 0x2434AA;
    cmap_buf_b = 0x2C8000;
    projectile_cmap_buf = 0x23D2EA;
    LibCall c = call(init_cmap_addresses_at, {});
    const uint32_t expected[6] = {0x2434AA, 0x2C8000, 0x2C8000 + 1392, 0x2C8000 + 2784, 0x23D2EA, 0x23D2EA + 1392};
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(uint32_t(cmap_table[k]), expected[k]) << k;
    EXPECT_EQ(c.counts, 102);
    EXPECT_EQ(c.yields, 3 + 2);   // the loops test at their head
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c).empty());
}

// The table holds byte offsets of 416-byte rows as longs: row 2 is at 832 and row 239 at 99424.
// Its 240 longs fill 960 bytes, the one range outside the data area that may change.
TEST_F(BufferLayout, RowOffsets) {
    const uint32_t table = 0x231000;
    row_offsets = table;
    LibCall c = call(init_table_widths_at, {});
    for (uint32_t i = 0; i < 240; i++) EXPECT_EQ(read32(table + 4 * i), 416 * i) << i;
    EXPECT_EQ(read32(table + 4 * 239), 99424u);
    EXPECT_EQ(c.counts, 3607);
    EXPECT_EQ(c.yields, 239);   // one per back-edge of the 240 entries
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c, {{table, table + 960}}).empty());
}

TEST_F(BufferLayout, ClearBuffersZeroesThePlanesAndTheDisplayBlockButNotThePlayfieldBlock) {
    // The fill is neither zero nor a value the clear writes, so both a missed byte and a byte
    // cleared by mistake show up.
    guest_fill(block_A, 0xEE, plane_A_block_size);
    guest_fill(block_B, 0xEE, plane_B_block_size);
    write32(call_log_at, 0);
    LibCall c = call(clear_buffers_at, {});
    for (uint32_t a = block_A; a < block_A + plane_A_block_size; a++)
        if (read8(a) != 0) {
            // One failure is reported and the scan stops, since a missed clear would otherwise
            // report thousands of bytes.
            ADD_FAILURE() << std::hex << "plane-A block byte " << a;
            break;
        }
    for (uint32_t a = block_B; a < block_B + 3 * plane_B_page_size; a++)
        if (read8(a) != 0) {
            ADD_FAILURE() << std::hex << "plane-B image byte " << a;
            break;
        }
    for (uint32_t a = block_B + 0x43800; a < block_B + plane_B_block_size; a++)
        if (read8(a) != 0xEE) {
            ADD_FAILURE() << std::hex << "pf_block byte " << a;
            break;
        }
    std::vector<LoggedCall> calls = logged_calls();
    // The plane-A clears join without a gap: the routine zeroes the 32 head bytes itself, the two
    // 416x240 clears run from 32 to 99872 and on to 199712, and the 384x240 clear ends at 291872,
    // the end of the block.
    const std::pair<uint32_t, uint32_t> expected[] = {
        {clear_buffer_416x240_at, block_A + 32},          {clear_buffer_416x240_at, block_A + 0x18620},
        {clear_buffer_384x240_at, block_A + 0x30C20},     {clear_buffer_384x240_at, block_B},
        {clear_buffer_384x240_at, block_B + 0x16800},     {clear_buffer_384x240_at, block_B + 0x2D000},
    };
    // 7 up to and including the first call, 3, 9 per long of the head and 2
    // for the second call, 2 for each further call, 4 for the return.
    const int64_t step_counts[] = {7, 3 + 8 * 9 + 2, 2, 2, 2, 2};
    uint32_t clock = uint32_t(c.before.instruction_count);
    ASSERT_EQ(calls.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(calls[i].entry, expected[i].first) << i;
        EXPECT_EQ(calls[i].args[0], expected[i].second) << i;
        EXPECT_EQ(int64_t(calls[i].clock - clock), step_counts[i]) << "call " << i;
        clock = calls[i].clock;
    }
    EXPECT_EQ(int64_t(uint32_t(c.before.instruction_count + c.counts) - clock), 4);
    EXPECT_EQ(c.counts, 96);
    // The head is eight longs, so its loop goes back seven times.
    EXPECT_EQ(c.yields, 7);   // the head's loop
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c, {{block_A, block_A + plane_A_block_size},
                                         {block_B, block_B + 3 * plane_B_page_size}})
                    .empty());
}

// SetUp points load_block at this memory, so the routine has its address. The first and the last
// long are sampled, not the whole block.
TEST_F(BufferLayout, TheLoadBlockIsNotCleared) {
    guest_fill(block_load, 0x77, load_block_size);
    call(clear_buffers_at, {});
    EXPECT_EQ(read32(block_load), 0x77777777u);
    EXPECT_EQ(read32(block_load + load_block_size - 4), 0x77777777u);
}

}  // namespace
