// The stack search of the traces: every word offset, even values in
// [low, 0x11e000), the first one, and the text's length limit.
#include <gtest/gtest.h>

#include <string>

#include "runtime/machine/machine_state.h"
#include "runtime/machine/stack_scan.h"

class StackScan : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
        cpu.a[7] = 0x8000;
    }
    void TearDown() override { cpu = CpuState{}; }
};

TEST_F(StackScan, TakesEvenValuesInTheRangeAtEveryWordOffset) {
    guest_write32(0x8000, 0x0011DFFE);   // the last address below the end
    guest_write32(0x8004, 0x0011E000);   // the end itself
    guest_write32(0x8008, 0x00101235);   // odd
    guest_write32(0x800C, 0x000FFFFE);   // below the low bound
    guest_write16(0x8012, 0x0010);       // a long at a word offset: 0x00101000
    guest_write16(0x8014, 0x1000);
    EXPECT_EQ(stack_return_at(0, 0x100000), 0x11DFFEu);
    EXPECT_EQ(stack_return_at(2, 0x100000), 0u);
    EXPECT_EQ(stack_return_at(9, 0x100000), 0x101000u);
    EXPECT_EQ(first_stack_return(24, 0x100000), 0x11DFFEu);
    EXPECT_EQ(first_stack_return(24, 0x0E0048), 0x11DFFEu);
    guest_write32(0x8000, 0);
    EXPECT_EQ(first_stack_return(9, 0x100000), 0u);   // the long at word 9 lies beyond 9 words
    EXPECT_EQ(first_stack_return(10, 0x100000), 0x101000u);
    EXPECT_EQ(first_stack_return(10, 0x0E0048), 0xFFFFEu);

    char text[64] = "x";
    EXPECT_EQ(append_stack_returns(text, sizeof text, 10, 0x0E0048, 100), 15u);
    EXPECT_STREQ(text, "x 0ffffe 101000");
}

TEST_F(StackScan, AppendsWhileTheTextIsShorterThanTheLimit) {
    for (uint32_t k = 0; k < 64; k++) guest_write32(0x8000 + 4 * k, 0x00100000 + 2 * k);
    struct Case {
        size_t limit;
        size_t size;
        size_t length;
    };
    // Each value adds 7 characters; the one that starts below the limit is appended whole.
    const Case cases[] = {{0, 256, 0}, {1, 256, 7}, {7, 256, 7}, {8, 256, 14}, {200, 256, 203}, {480, 32, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        char text[256];
        text[0] = 0;
        size_t length = append_stack_returns(text, c.size, 64, 0x100000, c.limit);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::string(text).size(), c.length);
    }
}
