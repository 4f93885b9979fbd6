// The kernel and the real drivers together: a successful set-status on a CD
// file or audio path delivers a waiting signal at once.
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/os9/kernel_support.h"

static const char rt_disc[] =
    "rtfile music fnum 1\n"
    "  sectors 2 ch 0 sm data\n"
    "end\n";

TEST_F(KernelTest, SuccessfulCdAndAudioSetStatusDeliverAWaitingSignal) {
    static const std::string bin = build_disc("kernel_driver_calls", rt_disc);
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    cd_reset();
    audio_init();
    process_table[0].intercept_pc = 0x0E8100;
    process_table[0].intercept_a6 = 0x150000;

    struct Case {
        const char* device;
        uint32_t code;
    } cases[] = {{"/cd/music", SS_Play}, {"/ap", SS_SD}};
    for (const Case& c : cases) {
        put_string(0x3000, c.device);
        A0 = 0x3000;
        D0 = 1;
        ASSERT_EQ(call(I_Open), return_pc) << c.device;
        ASSERT_EQ(cpu.flag_c, 0) << c.device;
        uint32_t path = D0;

        // A play control block asking for nothing in particular; attenuation 0.
        guest_fill(0x200000, 0, 64);
        queue_signal(1, 777);
        D0 = path;
        D1 = c.code;
        D2 = 0;
        A0 = 0x200000;
        EXPECT_EQ(call(I_SetStt), 0x0E8100u) << c.device;   // straight into the handler
        EXPECT_EQ(cpu.flag_c, 0) << c.device;
        EXPECT_EQ(D1, 777u) << c.device;
        EXPECT_EQ(process_table[0].context_depth, 1) << c.device;
        EXPECT_EQ(process_table[0].contexts[0].pc, return_pc) << c.device;
        process_table[0].context_depth = 0;
        process_table[0].signal_mask = 0;
        cpu.a[7] += 80;
    }
}
