// The player's power-on: each step once, in the start-up's order, with the
// parts a caller brings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "runtime/power_on.h"
#include "tests/support/translated_harness.h"

static std::vector<std::string> steps;

static uint32_t returns_at_once(uint32_t entry) { return entry; }
static const RoutineInfo only_routine = {"only_routine", 0x0E4000, returns_at_once, nullptr, 0, 0, false};

static void one_routine_table() {
    steps.push_back("entry table");
    const RoutineInfo* routines[] = {&only_routine};
    build_dispatch_array_from(routines, 1);
}

// The kernel is up, the drivers are not: what host_init leaves in the video
// and CD state is reset after it.
static int32_t note_host_init() {
    steps.push_back("host_init");
    EXPECT_EQ(current_process, &process_table[0]);
    EXPECT_FALSE(free_list.empty());
    decoder.plane[0].icf = 5;
    open_files[0].in_use = 1;
    return -1;   // not looked at
}

static void note_sound_output(int32_t rate) { steps.push_back("sound output " + std::to_string(rate)); }

// Between the two starts of the clock: the drivers are reset and the clock
// has started once; what the module's loading moves is put back after it.
static void note_main_module() {
    steps.push_back("main module");
    EXPECT_EQ(decoder.plane[0].icf, 63);
    EXPECT_EQ(open_files[0].in_use, 0);
    EXPECT_EQ(next_video_time, 66666);
    next_video_time = 1;
    next_cd_time = 2;
    cpu.event_deadline = 3;
}

class PowerOn : public ::testing::Test {
  protected:
    void SetUp() override {
        steps.clear();
        host_services = default_host_services();
        host_services.audio_out_open = note_sound_output;
        guest_write32(0x200000, 0xDEADBEEF);
    }
    void TearDown() override {
        host_services = default_host_services();
        harness_reset();   // the test harness's own entry table again
    }
};

TEST_F(PowerOn, RunsEveryStepOnceInTheStartUpOrder) {
    PowerOnParts parts;
    parts.build_entry_table = one_routine_table;
    parts.host_init = note_host_init;
    parts.load_main_module = note_main_module;
    power_on(parts);
    EXPECT_EQ(steps, (std::vector<std::string>{"entry table", "host_init", "sound output 44100", "main module"}));
    EXPECT_EQ(guest_read32(0x200000), 0u);
    EXPECT_EQ(entry_table_size(), 1u);
    EXPECT_EQ(dispatch_array[(only_routine.start - recomp_header.range_start) / 2], returns_at_once);
    // The clock starts again after the module: the first sector and field fall due at their counts.
    EXPECT_EQ(next_video_time, 66666);
    EXPECT_EQ(next_cd_time, 53333);
    EXPECT_EQ(cpu.event_deadline, 53333);
}

TEST_F(PowerOn, WithoutPartsTheEntryTableHoldsEveryRegisteredRoutine) {
    ASSERT_GT(registered_routine_count(), 0u);
    power_on(PowerOnParts{});
    EXPECT_EQ(steps, std::vector<std::string>{"sound output 44100"});
    EXPECT_EQ(guest_read32(0x200000), 0u);
    for (size_t i = 0; i < registered_routine_count(); i++) {
        const RoutineInfo* routine = registered_routine(i);
        EXPECT_EQ(dispatch_array[(routine->start - recomp_header.range_start) / 2], routine->function) << routine->name;
    }
    EXPECT_EQ(decoder.plane[0].icf, 63);
    EXPECT_EQ(next_video_time, 66666);
}

// A player switched on again after a run (an in-process program run after
// another) starts from a cleared processor: with the count of the earlier
// run left, every field and sector of that run's length would fall due at
// once.
TEST_F(PowerOn, ClearsTheProcessorLeftByAnEarlierRun) {
    cpu.instruction_count = 300 * field_period;
    cpu.yield_requested = 1;
    cpu.d[3] = 7;
    cpu.a[7] = 0x123456;
    cpu.pc = 0x104000;
    cpu.flag_z = 1;
    cpu.sr_system = 0x27;
    power_on(PowerOnParts{});
    EXPECT_EQ(cpu.instruction_count, 0);
    EXPECT_EQ(cpu.yield_requested, 0);
    EXPECT_EQ(cpu.d[3], 0u);
    EXPECT_EQ(cpu.a[7], 0u);
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(status_register(), 0u);
    EXPECT_EQ(cpu.event_deadline, sector_period);
}
