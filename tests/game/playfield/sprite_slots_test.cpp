// The sprite slot tables: their rows in the globals table, the reset of a
// visit, and the drawing contract of enemy frames and kill bursts with
// drawing code assembled from 68000 source and run by the interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/playfield/sprite_slots.h"
#include "guest_programs/frame_probe.h"
#include "tests/game/playfield_support.h"
#include "tests/support/fatal_capture.h"

// A caller of the contract as the playfield loop is one: (code, slot, x, y,
// page), the slot kept in D3 across the call.
ROUTINE_DECL(t_draw_frame, 0x0E4000);
ROUTINE(t_draw_frame)
    COUNT(4);
    link_a6(0);
    // D3 belongs to the caller's caller, so it is saved before the slot goes into it. The contract
    // test compares D3 before and after the call, so dropping this line or its restore makes that
    // test fail.
    save_registers(reg_d3);
    D3 = frame_arg(2);
    CALL_GUEST(frame_draw_call(frame_arg(1), D3, frame_arg(3), frame_arg(4), frame_arg(5)));
    COUNT(4);
    // With no locals in the link and D3 the one long saved below it, the stack pointer must be
    // back at A6 - 4 once the four arguments are dropped. Saving another register or adding locals
    // changes this number too.
    frame_draw_return(frame_arg(1), A6 - 4);
    restore_registers(reg_d3);
    unlink_a6();
    RTS();
END_ROUTINE(t_draw_frame)

namespace {

// ---- the tables ------------------------------------------------------------------------

struct SlotTable {
    const char* name;
    // Signed distance from A5, hence the negative numbers in the table of expected rows.
    int32_t offset;
    uint32_t width;
    uint32_t count;
};

// T, Offset and Count are deduced from the declared type of the array. The array itself is not
// read, so no guest memory is needed and the row shows exactly what the declaration says.
template <typename T, int32_t Offset, uint32_t Count>
SlotTable row(const char* name, const GuestArray<T, Offset, Count>&) {
    return {name, Offset, uint32_t(sizeof(T)), Count};
}

TEST(SlotTables, EveryTableOfTheSlotsHasOneRowAtItsOffset) {
    const SlotTable rows[] = {
        row("slot_damage", slot_damage),         row("slot_graphics", slot_graphics),
        row("slot_position", slot_position),     row("slot_info", slot_info),
        row("slot_block_info", slot_block_info), row("slot_knockback", slot_knockback),
        row("slot_frame", slot_frame),           row("slot_screen_y", slot_screen_y),
        row("slot_screen_x", slot_screen_x),     row("slot_y", slot_y),
        row("slot_x", slot_x),                   row("slot_asleep", slot_asleep),
        row("slot_present", slot_present),       row("slot_alive", slot_alive),
        row("slot_prev_image", slot_prev_image), row("slot_image", slot_image),
        row("slot_macro_index", slot_macro_index), row("slot_alt_macro", alt_macro_ptr),
        row("slot_move_macro", slot_move_macro), row("combat_state", combat_state),
        row("slot_hit_power", slot_hit_power),   row("slot_killed_quiet", slot_killed_quiet),
        row("slot_killed_flash", slot_killed_flash), row("slot_action", slot_action),
        row("slot_alt_base", alt_macro_base),    row("slot_alt_repeat", alt_macro_repeat),
        row("slot_alt_index", alt_macro_index),
    };
    // Rows are paired with these by index and their names are not compared, so both lists must
    // keep the same order. The byte tables end one byte short of an even address: slot_hit_power
    // covers -10162 to -10142, and slot_damage starts at -10140.
    const SlotTable expected[] = {
        {"slot_damage", -10140, 4, 21},      {"slot_graphics", -10056, 4, 21},  {"slot_position", -9960, 4, 21},
        {"slot_info", -9876, 4, 21},         {"slot_block_info", -9792, 4, 21}, {"slot_knockback", -8578, 4, 21},
        {"slot_frame", -8494, 4, 21},        {"slot_screen_y", -8410, 4, 21},   {"slot_screen_x", -8326, 4, 21},
        {"slot_y", -8242, 4, 21},            {"slot_x", -8158, 4, 21},          {"slot_asleep", -8074, 4, 21},
        {"slot_present", -7990, 4, 21},      {"slot_alive", -7906, 4, 21},      {"slot_prev_image", -7550, 4, 21},
        {"slot_image", -7466, 4, 21},        {"slot_macro_index", -7382, 4, 21}, {"slot_alt_macro", -6860, 4, 21},
        {"slot_move_macro", -6776, 4, 21},   {"combat_state", -14208, 1, 21},   {"slot_hit_power", -10162, 1, 21},
        {"slot_killed_quiet", -8622, 1, 21}, {"slot_killed_flash", -8600, 1, 21}, {"slot_action", -7298, 1, 21},
        {"slot_alt_base", -6926, 1, 21},     {"slot_alt_repeat", -6904, 1, 21}, {"slot_alt_index", -6882, 1, 21},
    };
    // An assertion that stops the test, because the loop below indexes both arrays with the length
    // of one.
    ASSERT_EQ(std::size(rows), std::size(expected));
    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].offset, expected[i].offset);
        EXPECT_EQ(rows[i].width, expected[i].width);
        EXPECT_EQ(rows[i].count, expected[i].count);
    }
    // Signed where they hold coordinates or damage.
    EXPECT_TRUE((std::is_same_v<decltype(slot_x), const GuestArray<i32, -8158, 21>>));
    // The width check above cannot tell a signed long from an unsigned one, as both are 4 bytes,
    // so the whole type is compared.
    EXPECT_TRUE((std::is_same_v<decltype(slot_screen_y), const GuestArray<i32, -8410, 21>>));
    EXPECT_TRUE((std::is_same_v<decltype(slot_damage), const GuestArray<i32, -10140, 21>>));
}

// ---- init_sprites -----------------------------------------------------------------------

class SpriteSlots : public LibTest {};

TEST_F(SpriteSlots, InitSpritesClearsItsEightTablesForAll21SlotsAndNothingElse) {
    // Every byte of the data area holds something, the other slot tables too.
    for (uint32_t a = uint32_t(test_a5 - 14208); a < test_a5; a++) write8(a, uint8_t(a * 13 + 1) | 1);
    LibCall c = call(init_sprites_at, {});
    struct Cleared {
        uint32_t start, bytes;
    };
    // Seven tables of 21 longs, 84 bytes each, and one of 21 bytes. slot_killed_flash is not among
    // them and so must keep its bytes.
    const Cleared cleared[] = {
        {uint32_t(slot_alive.address()), 84},    {uint32_t(slot_present.address()), 84},
        {uint32_t(slot_asleep.address()), 84},   {uint32_t(slot_x.address()), 84},
        {uint32_t(slot_y.address()), 84},        {uint32_t(slot_screen_x.address()), 84},
        {uint32_t(slot_screen_y.address()), 84}, {uint32_t(slot_killed_quiet.address()), 21},
    };
    // The call itself writes below the caller's stack pointer, so that stretch may change as well
    // as the tables.
    std::vector<GuestRange> allowed = {{c.before.a[7] - stack_scratch, c.before.a[7]}};
    for (const Cleared& t : cleared) {
        for (uint32_t i = 0; i < t.bytes; i++) EXPECT_EQ(read8(t.start + i), 0u) << std::hex << t.start + i;
        allowed.push_back({t.start, t.start + t.bytes});
    }
    expect_changes_only(c.start, allowed, "init_sprites");
    // The neighbours of the cleared tables keep their bytes.
    EXPECT_NE(read8(slot_killed_quiet.address() + 21), 0u);
    EXPECT_NE(read8(slot_killed_quiet.address() - 1), 0u);
    // The seven long tables lie back to back from slot_screen_y at -8410 to the end of slot_alive,
    // 588 bytes later at -7822. A clear that ran too far would hit this long first.
    EXPECT_NE(read32(slot_alive.address() + 84), 0u);
    expect_kept(c);
    // The last of the 21 passes falls out of the loop without jumping back, which leaves 20
    // yields.
    EXPECT_EQ(c.yields, 20) << "one yield at each back-edge of the 21 passes";
}

// ---- the drawing contract ---------------------------------------------------------------

constexpr uint32_t code_at = 0x240000;
// The probe stores seven longs here, 0x1C bytes: D7, D0, x, y, page, the row table's address and
// the return address.
constexpr uint32_t record_at = 0x250000;
constexpr uint32_t row_table = 0x260000;
constexpr uint32_t page_at = 0x300000;

class FrameDraw : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        guest_copy_in(code_at, guest_frame_probe, guest_frame_probe_size);
        row_offsets = row_table;
        // A row is 416 bytes wide, so row 239 starts at 99424 and pixel (383, 239) lies at 99807
        // in the page.
        for (uint32_t i = 0; i < 240; i++) write32(row_table + 4 * i, 416 * i);
    }
};

TEST_F(FrameDraw, TheDrawingCodeGetsTheSlotInD7_FourTimesItInD0AndTheFourArguments) {
    struct DrawCase {
        const char* what;
        uint32_t slot, x, y;
    };
    const DrawCase cases[] = {{"an enemy frame", 7, 100, 50}, {"slot 20 at the corner", 20, 383, 239},
                              {"a burst at the left edge", 1, 0, 0}};
    for (const DrawCase& k : cases) {
        SCOPED_TRACE(k.what);
        slot_frame[k.slot] = code_at;
        // The record is wiped between cases, so values left by the previous case cannot satisfy
        // the checks if the probe does not run.
        for (uint32_t i = 0; i < 0x1C; i++) write8(record_at + i, 0);
        LibCall c = call(t_draw_frame_at, {uint32_t(slot_frame[k.slot]), k.slot, k.x, k.y, page_at});
        EXPECT_EQ(read32(record_at), k.slot) << "D7";
        EXPECT_EQ(read32(record_at + 4), 4 * k.slot) << "D0";
        EXPECT_EQ(read32(record_at + 8), k.x);
        EXPECT_EQ(read32(record_at + 12), k.y);
        EXPECT_EQ(read32(record_at + 16), page_at);
        EXPECT_EQ(read32(record_at + 20), row_table);
        // The return address on the stack must point into the calling routine, which is taken to
        // span less than 0x40 bytes from its start.
        uint32_t back = read32(record_at + 24);
        EXPECT_TRUE(back > t_draw_frame_at && back < t_draw_frame_at + 0x40) << std::hex << back;
        // The probe writes the slot number as the pixel. For slot 7 at (100, 50) that is the byte
        // at 50 * 416 + 100 = 20900.
        EXPECT_EQ(read8(page_at + 416 * k.y + k.x), k.slot) << "the pixel drawn";
        EXPECT_EQ(A7, c.caller_sp) << "the four arguments are dropped";
        EXPECT_EQ(D3, c.before.d[3]);
        // Beyond the record and this one pixel byte, no other change is accepted.
        EXPECT_TRUE(changed_outside(c, {{record_at, record_at + 0x1C}, {page_at + 416 * k.y + k.x, page_at + 416 * k.y + k.x + 1}})
                        .empty());
    }
}

TEST_F(FrameDraw, CodeThatReturnsWithTheStackOffIsAFatalErrorNamingIt) {
    // A second entry point inside the probe's code, at 0x240050, which is the address the message
    // has to name.
    const uint32_t bad = code_at + 80;
    A7 = test_sp;
    // Pushed last argument first, so the code address ends on top as the first argument. The stack
    // is built by hand and run_once used, since the run ends in a fatal error instead of
    // returning.
    for (uint32_t v : {page_at, 60u, 30u, 3u, bad}) push32(v);
    std::string message = fatal_message_of([&] { run_once(t_draw_frame_at); });
    EXPECT_NE(message.find("drawing code at 240050"), std::string::npos) << message;
}

}  // namespace
