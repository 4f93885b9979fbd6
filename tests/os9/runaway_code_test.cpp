// Runaway interpreted code (a JMP (A0) to itself, a run through zeroed
// memory) under the real event pump: fields keep coming, so a run bounded by
// a number of fields ends by itself, in about that many fields' worth of
// instructions. (Without the interpreter's watchdog it would never end.)
#include <gtest/gtest.h>

#include "guest_programs/runaway.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "tests/os9/kernel_support.h"

namespace {

constexpr uint32_t program_at = 0x200000;
constexpr uint32_t zeroed = 0x600000;
constexpr int32_t field_limit = 10;

int32_t stop;
int32_t fields;

void count_field() {
    if (++fields >= field_limit) stop = 1;
}

class RunawayCode : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        video_init();
        init_timers();
        host_services.runahead_cooldown_tick = count_field;   // once per rendered field
        stop = 0;
        fields = 0;
    }
};

TEST_F(RunawayCode, AFieldLimitEndsTheRun) {
    struct Case {
        const char* what;
        uint32_t entry;
    } cases[] = {{"JMP (A0) to itself", program_at}, {"run through zeroed memory", program_at + 4}};
    for (const Case& c : cases) {
        SetUp();
        guest_copy_in(program_at, guest_runaway, guest_runaway_size);
        A1 = zeroed;
        A7 = 0x8000;
        cpu.pc = c.entry;
        run_until(&stop);
        // A pass of the event pump that comes late may render two fields.
        EXPECT_GE(fields, field_limit) << c.what;
        EXPECT_LE(fields, field_limit + 1) << c.what;
        // Each yield came a field's worth of instructions after the deadline.
        EXPECT_LE(cpu.instruction_count, 2 * (field_limit + 1) * field_period) << c.what;
    }
}

}  // namespace
