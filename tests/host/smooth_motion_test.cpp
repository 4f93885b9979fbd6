#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/machine_fixture.h"

inline constexpr uint32_t buffer_a = 0x200000;
inline constexpr uint32_t buffer_b = 0x220000;
inline constexpr uint32_t row_table = 0x270000;
inline constexpr uint32_t stride = 384;
inline constexpr uint32_t blit_routine = program_address;

// The interpreted drawing call: two bytes 0x77 at buffer + y * 384 + x.
//   move.l 8(sp),d0; mulu.w #384,d0; add.l 4(sp),d0; movea.l 12(sp),a0
//   move.b #$77,0(a0,d0.l); move.b #$77,1(a0,d0.l); rts
static void write_blit_routine() {
    put_words(blit_routine, {0x202F, 0x0008, 0xC0FC, uint16_t(stride), 0xD0AF, 0x0004, 0x206F, 0x000C, 0x11BC,
                             0x0077, 0x0800, 0x11BC, 0x0077, 0x0801, 0x4E75});
}

class SmoothMotion : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        write_blit_routine();
        guest_write32(row_table, 0);
        guest_write32(row_table + 4, stride);
        cpu.a[7] = 0x3E0000;
    }

    // The game's drawing call for one sprite, through call_guest.
    static void draw(uint32_t buffer, int32_t x, int32_t y, uint32_t slot) {
        cpu.d[7] = slot;
        for (uint32_t value : {row_table, buffer, uint32_t(y), uint32_t(x)}) {
            cpu.a[7] -= 4;
            guest_write32(cpu.a[7], value);
        }
        cpu.a[7] -= 4;
        guest_write32(cpu.a[7], harness_sentinel());
        EXPECT_EQ(call_guest(blit_routine), harness_sentinel());
        cpu.a[7] += 16;
    }

    static uint32_t shown_at(int32_t x, int32_t y) { return frame_buffer[size_t(y) * frame_width + size_t(x) * 2]; }
    // Where the sprite's first byte shows on line y (on a black ground), -1 when it does not.
    static int32_t sprite_x(int32_t y) {
        for (int32_t x = 0; x < 384; x++)
            if (shown_at(x, y) != 0) return x;
        return -1;
    }

    struct Run {
        std::vector<int32_t> positions;              // where sprite 1 shows in each field
        std::vector<int32_t> others;                 // where sprite 2 shows
        std::vector<std::vector<uint8_t>> memory;    // the buffers after each field
    };

    // The game: sprite 1 moves from x `from` to `to` and sprite 2 appears
    // between two pictures four fields apart.
    static Run play(int32_t from = 10, int32_t to = 20) {
        Run run;
        auto field = [&]() {
            render_field();
            run.positions.push_back(sprite_x(10));
            run.others.push_back(sprite_x(100));
            std::vector<uint8_t> bytes(0x60000);
            guest_copy_out(bytes.data(), buffer_a, bytes.size());
            run.memory.push_back(bytes);
        };
        draw(buffer_a, from, 10, 1);
        show_buffer(buffer_a);
        for (int i = 0; i < 4; i++) field();
        draw(buffer_b, to, 10, 1);
        draw(buffer_b, 50, 100, 2);
        show_buffer(buffer_b);
        for (int i = 0; i < 5; i++) field();
        return run;
    }
};

TEST_F(SmoothMotion, SpritesMoveBetweenPicturesWhileGuestMemoryStaysAsDrawn) {
    Run plain = play();
    EXPECT_EQ(plain.positions, (std::vector<int32_t>{10, 10, 10, 10, 20, 20, 20, 20, 20}));

    guest_fill(buffer_a, 0, 0x60000);
    smooth_reset();
    smooth_enabled = 1;
    field_counter = 0;
    Run smooth_run = play();
    // d = 4 fields between the flips: 1/4, 2/4 and 3/4 of the way, then as drawn.
    EXPECT_EQ(smooth_run.positions, (std::vector<int32_t>{10, 10, 10, 10, 13, 15, 18, 20, 20}));
    // A sprite without a partner in the previous picture stays where it is drawn.
    EXPECT_EQ(smooth_run.others, plain.others);
    EXPECT_EQ(smooth_run.others.back(), 50);
    for (size_t i = 0; i < plain.memory.size(); i++) EXPECT_TRUE(smooth_run.memory[i] == plain.memory[i]) << i;
    EXPECT_EQ(smooth_poke_count(), 0u);
    EXPECT_EQ(smooth_write_recording, 0);

    // Moving left: the in-between positions are rounded half away from zero
    // (17.5 to 18, 12.5 to 13).
    guest_fill(buffer_a, 0, 0x60000);
    smooth_reset();
    field_counter = 0;
    Run left = play(20, 10);
    EXPECT_EQ(left.positions, (std::vector<int32_t>{20, 20, 20, 20, 18, 15, 13, 10, 10}));
}

TEST_F(SmoothMotion, RecordsOnlyPlaneBlitsAndTheBytesInsideTheBuffer) {
    smooth_enabled = 1;
    draw(buffer_a, 5, 2, 3);
    const SmoothSlot& a = smooth.slots[0];
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(a.base, buffer_a);
    EXPECT_EQ(a.stride, int32_t(stride));
    EXPECT_EQ(a.size, stride * 240);
    ASSERT_EQ(a.blit_count, 1);
    EXPECT_EQ(a.blits[0].call_site, harness_sentinel());
    EXPECT_EQ(a.blits[0].d7, 3u);
    EXPECT_EQ(a.blits[0].x, 5);
    EXPECT_EQ(a.blits[0].y, 2);
    ASSERT_EQ(a.write_count, 2);   // the stack is not logged
    EXPECT_EQ(smooth_write_log[0][0].address, buffer_a + 2 * stride + 5);
    EXPECT_EQ(smooth_write_log[0][0].old_byte, 0);
    EXPECT_EQ(smooth_write_log[0][0].new_byte, 0x77);
    EXPECT_EQ(smooth_write_recording, 0);

    // A row table that does not start at 0, or a stride out of range: not a plane blit.
    guest_write32(row_table, 4);
    draw(buffer_b, 1, 1, 1);
    guest_write32(row_table, 0);
    guest_write32(row_table + 4, 32);
    draw(buffer_b, 1, 1, 1);
    EXPECT_EQ(smooth.slots[1].active, 0);
    // Off: nothing is recorded.
    guest_write32(row_table + 4, stride);
    smooth_enabled = 0;
    draw(buffer_a, 9, 9, 1);
    EXPECT_EQ(a.blit_count, 1);
}

TEST_F(SmoothMotion, OverflowsScrollingAndHiddenFieldsAreNotInterpolated) {
    smooth_enabled = 1;
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"too many blits", [] { smooth.slots[1].overflow = 1; }},
        {"previous overflowed", [] { smooth.slots[0].overflow = 1; }},
        {"scrolled", [] { smooth.slots[1].scroll_x += 1; }},
        {"hidden field", [] {}},
    };
    for (const Case& c : cases) {
        smooth_reset();
        smooth_enabled = 1;
        guest_fill(buffer_a, 0, 0x60000);
        draw(buffer_a, 10, 10, 1);
        smooth_begin_field(0, 1);
        smooth_plane_flip(buffer_a);
        smooth_undo();
        draw(buffer_b, 20, 10, 1);
        c.change();
        bool hidden = std::string(c.what) == "hidden field";
        smooth_begin_field(4, hidden ? 0 : 1);
        smooth_plane_flip(buffer_b + 100);
        EXPECT_EQ(smooth.displayed_slot, 1) << c.what;
        EXPECT_EQ(smooth.previous_slot, 0) << c.what;
        EXPECT_EQ(smooth_poke_count(), 0u) << c.what;
        EXPECT_EQ(guest_read8(buffer_b + 10 * stride + 20), 0x77) << c.what;
        smooth_undo();
    }

    // More than 128 drawing calls overflow the picture.
    smooth_reset();
    smooth_enabled = 1;
    for (int i = 0; i < 129; i++) draw(buffer_a, i % 300, 5, 1);
    EXPECT_EQ(smooth.slots[0].blit_count, 128);
    EXPECT_EQ(smooth.slots[0].overflow, 1);
}

TEST_F(SmoothMotion, SlotsSurviveAStateAndBadSlotRecordsAreRefused) {
    smooth_enabled = 1;
    draw(buffer_a, 10, 10, 1);
    smooth_begin_field(7, 1);
    smooth_plane_flip(buffer_a);
    smooth_undo();
    draw(buffer_b, 12, 10, 1);
    StateStream saved = state_writer();
    smooth_serialize(saved);
    EXPECT_EQ(saved.buffer.size(), 8u + 4 * 3120 + 4 * 8);

    SmoothState kept = smooth;
    smooth_reset();
    StateStream reader = state_reader(saved.buffer.data(), saved.buffer.size());
    smooth_serialize(reader);
    ASSERT_FALSE(reader.failed);
    EXPECT_EQ(std::memcmp(smooth.slots, kept.slots, sizeof smooth.slots), 0);
    EXPECT_EQ(smooth.displayed_slot, 0);
    StateStream again = state_writer();
    smooth_serialize(again);
    EXPECT_EQ(again.buffer, saved.buffer);

    // A blit whose writes reach past the slot's log.
    std::vector<uint8_t> bad = saved.buffer;
    size_t first_blit = 8 + 48;
    bad[first_blit + 20] = 5;   // blit 0 claims 5 writes of the 2 logged
    StateStream bad_reader = state_reader(bad.data(), bad.size());
    smooth_reset();
    smooth_serialize(bad_reader);
    EXPECT_TRUE(bad_reader.failed);
    EXPECT_EQ(smooth.slots[0].active, 0);
    EXPECT_EQ(smooth.displayed_slot, -1);
}
