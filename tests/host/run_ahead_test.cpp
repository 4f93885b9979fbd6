#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host/machine_fixture.h"

struct FieldRecord {
    std::vector<uint32_t> pictures;   // hash of each presented frame buffer
    std::vector<uint32_t> states;     // hash of the machine at the end of each real field
    std::vector<uint32_t> high_counts;   // the long at high_counter_address then
    int32_t real_fields_left = 0;
    int32_t* stop = nullptr;
    int32_t replaced_files = 0;
};
static FieldRecord record;

static void record_picture() { record.pictures.push_back(fnv_of(frame_buffer, sizeof frame_buffer)); }

// Above the memory a state stores (the program's memory ends at 0x440000).
inline constexpr uint32_t high_counter_address = 0xE80000;

static void record_real_field() {
    runahead_cooldown_tick();
    record.states.push_back(machine_hash());
    record.high_counts.push_back(guest_read32(high_counter_address));
    if (--record.real_fields_left <= 0) *record.stop = 1;
}

static int32_t counting_replace(const char* from, const char* to) {
    record.replaced_files += 1;
    return default_host_services().replace_file(from, to);
}

static int32_t polls;
static void count_poll() { polls += 1; }

class RunAhead : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        record = FieldRecord{};
        record.stop = &stop;
        polls = 0;
        host_services.present_field = record_picture;
        host_services.runahead_cooldown_tick = record_real_field;
        host_services.replace_file = counting_replace;
        host_services.poll_input = count_poll;
    }

    // Runs `real_fields` real fields from the start of the program given.
    FieldRecord run_program(void (*start)(), int32_t depth, int32_t real_fields) {
        power_on_player();
        smooth_reset();
        show_picture();
        start();
        runahead_frames = depth;
        runahead_cooldown = 0;
        record = FieldRecord{};
        record.stop = &stop;
        record.real_fields_left = real_fields;
        run();
        runahead_frames = 0;
        return record;
    }
};

TEST_F(RunAhead, ShowsTheFieldNAheadAndKeepsTheRealStateExact) {
    const int32_t fields = 12;
    FieldRecord plain = run_program(start_picture_program, 0, fields + 6);
    ASSERT_EQ(plain.pictures.size(), size_t(fields + 6));
    EXPECT_NE(plain.pictures[3], plain.pictures[4]);   // the picture changes every field
    for (int32_t depth : {1, 2, 3, 6}) {
        int32_t polls_before = polls;
        FieldRecord ahead = run_program(start_picture_program, depth, fields);
        ASSERT_EQ(ahead.pictures.size(), size_t(fields)) << depth;
        for (int32_t k = 0; k < fields; k++) {
            EXPECT_EQ(ahead.pictures[size_t(k)], plain.pictures[size_t(k + depth)]) << "depth " << depth << " field " << k;
            EXPECT_EQ(ahead.states[size_t(k)], plain.states[size_t(k)]) << "depth " << depth << " field " << k;
        }
        EXPECT_EQ(polls - polls_before, fields) << depth;   // one poll per real field
        EXPECT_EQ(runahead_active, 0);
        EXPECT_EQ(run_depth, 0);
    }
}

// The picture program with its step counter above what a state stores: the
// hidden fields' writes there are undone all the same.
TEST_F(RunAhead, UndoesTheHiddenFieldsWritesWhereverTheyLie) {
    const int32_t fields = 10;
    auto start_high_counter_program = [] {
        guest_write32(high_counter_address, 0);   // outside the memory the kernel clears
        start_picture_program_with_counter(high_counter_address);
    };
    FieldRecord plain = run_program(start_high_counter_program, 0, fields);
    ASSERT_GT(plain.high_counts.back(), plain.high_counts.front());
    for (int32_t depth : {1, 3}) {
        FieldRecord ahead = run_program(start_high_counter_program, depth, fields);
        EXPECT_EQ(ahead.high_counts, plain.high_counts) << depth;
        EXPECT_EQ(ahead.states, plain.states) << depth;
    }
}

// Counts to D6, then creates "/nvr/vorn1.nvr", writes "hello" and closes it,
// then counts on for ever.
static void start_save_program() {
    uint32_t at = program_address;
    put_words(at, {0x7A00, 0x5285, 0xBA86, 0x6DFA,       // moveq #0,d5; wait: addq.l #1,d5; cmp.l d6,d5; blt wait
                   0x41F9, 0x0030, 0x0100,               // lea name,a0
                   0x7003, 0x7200, 0x4E40, 0x0083,       // moveq #3,d0; moveq #0,d1; I$Create
                   0x2E00,                               // move.l d0,d7
                   0x41F9, 0x0030, 0x0120,               // lea text,a0
                   0x7205, 0x4E40, 0x008A,               // moveq #5,d1; I$Write
                   0x2007, 0x4E40, 0x008F,               // move.l d7,d0; I$Close
                   0x5285, 0x60FC});                     // forever: addq.l #1,d5; bra forever
    const char* name = "/nvr/vorn1.nvr";
    for (uint32_t i = 0; name[i]; i++) guest_write8(program_address + 0x100 + i, uint8_t(name[i]));
    guest_write8(program_address + 0x100 + 14, 0);
    const char* text = "hello";
    for (uint32_t i = 0; i < 5; i++) guest_write8(program_address + 0x120 + i, uint8_t(text[i]));
    cpu.pc = program_address;
    cpu.d[6] = 150000;
    cpu.a[7] = 0x3E0000;
}

TEST_F(RunAhead, AnNvrWriteAbortsTheRunAndLandsOnce) {
    const int32_t fields = 30;
    FieldRecord plain = run_program(start_save_program, 0, fields);
    ASSERT_EQ(plain.replaced_files, 1);
    ASSERT_EQ(read_host_file("vorn1.nvr"), "hello");
    std::filesystem::remove(host_file("vorn1.nvr"));

    FieldRecord ahead = run_program(start_save_program, 3, fields);
    EXPECT_EQ(ahead.replaced_files, 1);
    EXPECT_EQ(read_host_file("vorn1.nvr"), "hello");
    // The real fields are the same; after the abort run-ahead rests.
    EXPECT_EQ(ahead.states, plain.states);
    EXPECT_GT(runahead_cooldown, 0);
    EXPECT_LT(runahead_cooldown, runahead_cooldown_fields);
    // Every real field presented one picture: the aborted one its last picture again.
    EXPECT_EQ(ahead.pictures.size(), size_t(fields));
    size_t repeated = 0;
    for (size_t i = 1; i < ahead.pictures.size(); i++) repeated += ahead.pictures[i] == ahead.pictures[i - 1];
    EXPECT_GE(repeated, 1u);
}

TEST_F(RunAhead, FieldModesAndCoolDown) {
    runahead_frames = 2;
    run_depth = 1;
    EXPECT_EQ(runahead_field_mode(), 1);
    EXPECT_EQ(runahead_start_pending, 1);
    runahead_start_pending = 0;
    runahead_active = 1;
    runahead_budget = 2;
    EXPECT_EQ(runahead_field_mode(), 2);
    runahead_budget = 1;
    EXPECT_EQ(runahead_field_mode(), 3);
    runahead_active = 0;
    sleep_depth = 1;
    EXPECT_EQ(runahead_field_mode(), 0);
    sleep_depth = 0;
    run_depth = 2;
    EXPECT_EQ(runahead_field_mode(), 0);
    run_depth = 1;
    runahead_cooldown = 2;
    EXPECT_EQ(runahead_field_mode(), 0);
    runahead_cooldown_tick();
    runahead_cooldown_tick();
    runahead_cooldown_tick();
    EXPECT_EQ(runahead_cooldown, 0);
    EXPECT_EQ(runahead_field_mode(), 1);
    runahead_frames = 0;
    runahead_start_pending = 0;
    EXPECT_EQ(runahead_field_mode(), 0);
    run_depth = 0;
    // Outside a run an abort does nothing.
    runahead_abort("test");
    EXPECT_EQ(runahead_cooldown, 0);
    run_ahead();   // nothing pending
    EXPECT_EQ(polls, 0);
}
