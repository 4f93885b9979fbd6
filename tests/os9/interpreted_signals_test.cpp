// A signal delivered to interpreted code: TRAP #0 leaves the interpreter at the
// intercept handler, and F$RTE brings it back after the call.
#include "guest_programs/signal_delivery.h"
#include "tests/os9/kernel_support.h"

TEST_F(KernelTest, InterpretedSendDeliversAtOnceAndReturnsThroughRte) {
    const uint32_t program = 0x200000;
    guest_copy_in(program, guest_signal_delivery, guest_signal_delivery_size);
    A7 = 0x8000;
    D1 = 0xABCD0000;
    run_twice(program);
    EXPECT_EQ(guest_read32(0x3000), 300u);   // the handler ran with the signal in D1
    EXPECT_EQ(D6, 9u);                       // and execution went on after F$Send
    EXPECT_EQ(D1, 300u);                     // the registers of the call came back
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(process_table[0].context_depth, 0);
    EXPECT_EQ(process_table[0].signal_mask, 0);
    EXPECT_EQ(process_table[0].signal_count, 0);
    EXPECT_EQ(process_table[0].intercept_pc, program + 24);
}
