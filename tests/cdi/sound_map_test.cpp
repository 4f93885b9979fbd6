#include <gtest/gtest.h>

#include <string>

#include "runtime/os9/syscall.h"
#include "tests/cdi/audio_test_support.h"
#include "tests/support/fatal_capture.h"

namespace {

class SoundMaps : public ::testing::Test {
  protected:
    void SetUp() override { audio_test_reset(); }
    void TearDown() override { host_services = default_host_services(); }
};

// 18 groups of 4-bit stereo at 18.9 kHz: 2,016 samples, 4,704 frames.
constexpr int64_t sector_map_frames = 4704;

// Status blocks for the life-cycle tables: block k at 0x300000 + 8k asks for
// signal 600 + k; block 3 asks for none.
constexpr uint32_t block_base = 0x300000;
uint32_t block_address(int k) { return block_base + 8 * uint32_t(k); }

void prepare_blocks() {
    for (int k = 0; k < 4; k++) {
        guest_write16(block_address(k), 0xFFFE);   // bit 0 of byte 1 clear, the rest set
        guest_write16(block_address(k) + 2, uint16_t(k == 3 ? 0 : 600 + k));
    }
}

// 'u' untouched, '0' cleared by SM_Out, '1' completed, '?' anything else.
std::string block_states() {
    std::string s;
    for (int k = 0; k < 4; k++) {
        uint16_t w = guest_read16(block_address(k));
        s += w == 0xFFFE ? 'u' : w == 0 ? '0' : w == 1 ? '1' : '?';
    }
    return s;
}

std::vector<uint32_t> signals_of(int32_t pid) {
    ProcessRecord* p = find_process(pid);
    return std::vector<uint32_t>(p->signal_queue, p->signal_queue + p->signal_count);
}

enum Op { create, out, out_no_block, stop, abort_code, close_map, until, get_map, out_from_pid2 };

struct Step {
    Op op;
    int arg;              // groups (create), id (out, close, get_map), frame (until)
    int block;            // out: status block index
    uint32_t result;
    int current;          // id of the active current map, 0 none
    int queued;
    const char* blocks;
    std::vector<uint32_t> signals;   // all signals queued for pid 1 so far
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

uint32_t run_step(const Step& s) {
    switch (s.op) {
    case create: return sm_call(0, 0x05, uint32_t(s.arg));
    case out: return sm_call(1, uint32_t(s.arg), 0, block_address(s.block));
    case out_from_pid2: {
        current_process = &process_table[1];
        uint32_t r = sm_call(1, uint32_t(s.arg), 0, block_address(s.block));
        current_process = &process_table[0];
        return r;
    }
    case out_no_block: return sm_call(1, uint32_t(s.arg), 0, 0);
    case stop: return sm_call(2);
    case abort_code:
        cpu.d[2] = 0;
        return audio_setstat(SS_Abort);
    case close_map: return sm_call(3, uint32_t(s.arg));
    case until: run_to_frame(s.arg); return 0;
    case get_map:
        cpu.d[2] = 0;
        cpu.d[3] = uint32_t(s.arg);
        return audio_getstat(SS_SM);
    }
    return 0xFFFF;
}

const int64_t L = sector_map_frames;

const Scenario scenarios[] = {
    {"plays out and completes",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {until, int(L - 1), 0, 0, 1, 0, "0uuu", {}},
      {until, int(L), 0, 0, 0, 0, "1uuu", {600}},
      {out, 1, 1, 0, 1, 0, "10uu", {600}},   // a map can be output again
      {until, int(2 * L), 0, 0, 0, 0, "11uu", {600, 601}}}},
    {"second SM_Out queues, third displaces it, the switch is gapless",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 9, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {out, 3, 2, 0, 1, 3, "010u", {601}},
      {until, int(L), 0, 0, 3, 0, "110u", {601, 600}},
      {until, int(L + 2351), 0, 0, 3, 0, "110u", {601, 600}},
      {until, int(L + 2352), 0, 0, 0, 0, "111u", {601, 600, 602}}}},
    {"stop completes the queued and the current request",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {until, 100, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {stop, 0, 0, 0, 0, 0, "11uu", {601, 600}},
      {stop, 0, 0, 0, 0, 0, "11uu", {601, 600}},
      {until, int(3 * L), 0, 0, 0, 0, "11uu", {601, 600}}}},
    {"SS_Abort stops like function 2",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {abort_code, 0, 0, 0, 0, 0, "11uu", {601, 600}}}},
    {"closing the current map ends the queued one too",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {close_map, 1, 0, 0, 0, 0, "11uu", {601, 600}},
      {get_map, 1, 0, 188, 0, 0, "11uu", {601, 600}},
      {get_map, 2, 0, 0, 0, 0, "11uu", {601, 600}},
      {create, 18, 0, 0, 0, 0, "11uu", {601, 600}},   // takes id 1 again
      {get_map, 1, 0, 0, 0, 0, "11uu", {601, 600}}}},
    {"closing the queued map's id ends both",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {close_map, 2, 0, 0, 0, 0, "11uu", {601, 600}}}},
    {"closing an id not in use or out of range is success and nothing else",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {close_map, 5, 0, 0, 1, 0, "0uuu", {}},
      {close_map, 0, 0, 0, 1, 0, "0uuu", {}},
      {close_map, 32, 0, 0, 1, 0, "0uuu", {}},
      {close_map, 0xFFFF, 0, 0, 1, 0, "0uuu", {}},
      {until, int(L), 0, 0, 0, 0, "1uuu", {600}}}},
    {"SM_Out without a status block plays and marks nothing",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out_no_block, 1, 0, 0, 1, 0, "uuuu", {}},
      {until, int(L), 0, 0, 0, 0, "uuuu", {}}}},
    {"a status block without a signal number is marked and sends nothing",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 3, 0, 1, 0, "uuu0", {}},
      {until, int(L), 0, 0, 0, 0, "uuu1", {}}}},
    {"bad ids",
     {{out, 1, 0, 188, 0, 0, "uuuu", {}},   // not created yet
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out, 0, 0, 188, 0, 0, "uuuu", {}},
      {out, 32, 0, 188, 0, 0, "uuuu", {}},
      {out, 2, 0, 188, 0, 0, "uuuu", {}},
      {out, 0x10001, 0, 0, 1, 0, "0uuu", {}},   // the id is D3.w
      {get_map, 0, 0, 188, 1, 0, "0uuu", {}},
      {get_map, 31, 0, 188, 1, 0, "0uuu", {}}}},
    {"a map of no groups completes at the next event pump run",
     {{create, 0, 0, 0, 0, 0, "uuuu", {}},
      {until, 50, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {until, 50, 0, 0, 0, 0, "1uuu", {600}}}},
    {"queued maps of no groups finish in one event pump run",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 0, 0, 0, 0, 0, "uuuu", {}},
      {out, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {until, int(L), 0, 0, 0, 0, "11uu", {600, 601}}}},
    {"the signal goes to the process that issued SM_Out",
     {{create, 18, 0, 0, 0, 0, "uuuu", {}},
      {create, 18, 0, 0, 0, 0, "uuuu", {}},
      {out_from_pid2, 1, 0, 0, 1, 0, "0uuu", {}},
      {out, 2, 1, 0, 1, 2, "00uu", {}},
      {until, int(2 * L), 0, 0, 0, 0, "11uu", {601}}}},
};

}   // namespace

TEST_F(SoundMaps, LifeCycles) {
    for (const Scenario& scenario : scenarios) {
        audio_test_reset();
        prepare_blocks();
        int index = 0;
        for (const Step& s : scenario.steps) {
            SCOPED_TRACE(std::string(scenario.name) + ", step " + std::to_string(index++));
            EXPECT_EQ(run_step(s), s.result);
            EXPECT_EQ(audio.current.active ? audio.current.id : 0, s.current);
            EXPECT_EQ(audio.queued.active ? audio.queued.id : 0, s.queued);
            EXPECT_EQ(block_states(), s.blocks);
            EXPECT_EQ(signals_of(1), s.signals);
        }
    }
}

// The game points a map's block at other groups (an effect three sectors
// long through a one-sector map): the output plays what the block names.
TEST_F(SoundMaps, AnOutputPlaysTheGroupsTheMapBlockNames) {
    TestMap own = make_map(0x05, 18);
    ref::Encoder encoder;
    std::vector<std::vector<uint8_t>> effect = sine_groups(0x05, 54, 7.0, encoder, 0x13);
    const uint32_t elsewhere = 0x280000;
    for (size_t g = 0; g < effect.size(); g++) guest_copy_in(elsewhere + uint32_t(g) * 128, effect[g].data(), 128);
    cpu.d[2] = 0;
    cpu.d[3] = uint32_t(own.id);
    ASSERT_EQ(audio_getstat(0x3B), 0u);
    const uint32_t block = cpu.a[0];
    guest_write32(block + 10, elsewhere);
    guest_write32(block + 14, 54 * 128);
    guest_write16(block + 26, 54);
    ASSERT_EQ(sm_call(1, uint32_t(own.id)), 0u);
    ref::State state;
    std::vector<int16_t> expected = expected_map_frames(effect, 0x05, state);
    ASSERT_EQ(audio.current.sample_count, 3 * sector_map_frames);
    EXPECT_EQ(audio.current.samples, expected);
}

TEST_F(SoundMaps, SwitchStartsAtTheFinishedMapsEnd) {
    make_map(0x05, 18);
    make_map(0x05, 18);
    run_to_frame(1000);
    EXPECT_EQ(sm_call(1, 1), 0u);
    EXPECT_EQ(audio.current.start, 1000);
    EXPECT_EQ(audio.current.sample_count, 4704);
    run_to_frame(1500);
    EXPECT_EQ(sm_call(1, 2), 0u);
    run_to_frame(1000 + 4704 + 10);
    EXPECT_EQ(audio.current.id, 2);
    EXPECT_EQ(audio.current.start, 1000 + 4704);
    EXPECT_EQ(audio.rendered, 1000 + 4704);   // rendered up to the end of the first map
}

TEST_F(SoundMaps, CreateFillsTheMapBlockAndTakesTheLowestFreeId) {
    uint32_t first_buffer = 0;
    for (int id = 1; id <= 31; id++) {
        cpu.d[0] = 0xDEADBEEF;
        ASSERT_EQ(sm_call(0, 0x1200 | uint32_t(id), 0x10000 | uint32_t(id)), 0u);   // low byte, low word
        EXPECT_EQ(cpu.d[0], uint32_t(id));
        if (id == 1) first_buffer = cpu.a[0];
        cpu.d[2] = 0;
        cpu.d[3] = uint32_t(id);
        ASSERT_EQ(audio_getstat(SS_SM), 0u);
        const uint32_t block = cpu.a[0];
        EXPECT_EQ(guest_read16(block), id);
        const uint32_t buffer = guest_read32(block + 10);
        EXPECT_EQ(guest_read32(block + 14), uint32_t(id) * 128);
        EXPECT_EQ(guest_read16(block + 26), id);
        EXPECT_EQ(guest_read8(block + 30), id);
        for (uint32_t i = 0; i < 48; i++) {
            if (i < 2 || (i >= 10 && i < 18) || i == 26 || i == 27 || i == 30) continue;
            EXPECT_EQ(guest_read8(block + i), 0) << "block byte " << i;
        }
        EXPECT_EQ(audio.slots[id].buffer, buffer);
        EXPECT_EQ(audio.slots[id].groups, id);
        EXPECT_EQ(audio.slots[id].coding, id);
    }
    EXPECT_EQ(first_buffer, free_memory_start + 48);   // the block first, then the buffer
    cpu.d[0] = 77;
    EXPECT_EQ(sm_call(0, 5, 1), 189u);
    EXPECT_EQ(cpu.d[0], 77u);
    EXPECT_EQ(sm_call(3, 7), 0u);
    EXPECT_EQ(sm_call(0, 5, 1), 0u);
    EXPECT_EQ(cpu.d[0], 7u);
    EXPECT_EQ(sm_call(0, 5, 1), 189u);
}

TEST_F(SoundMaps, CloseReturnsTheGuestMemory) {
    const std::vector<FreeBlock> before = free_list;
    for (int groups : {18, 0, 1, 300}) {
        ASSERT_EQ(sm_call(0, 5, uint32_t(groups)), 0u);
        EXPECT_EQ(sm_call(3, cpu.d[0]), 0u);
        ASSERT_EQ(free_list.size(), before.size()) << groups;
        EXPECT_EQ(free_list[0].start, before[0].start) << groups;
        EXPECT_EQ(free_list[0].size, before[0].size) << groups;
    }
}

TEST_F(SoundMaps, CreateWithoutGuestMemoryFailsAndLeavesTheSlotFree) {
    free_list = {{0x200000, 0x100}};
    EXPECT_EQ(sm_call(0, 5, 18), uint32_t(E_MemFul));   // the block fits, the buffer not
    ASSERT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].size, 0x100u);
    EXPECT_EQ(audio.slots[1].in_use, 0);
    free_list.clear();
    EXPECT_EQ(sm_call(0, 5, 1), uint32_t(E_MemFul));
    free_list = {{0x200000, 0x1000}};
    EXPECT_EQ(sm_call(0, 5, 1), 0u);
    EXPECT_EQ(cpu.d[0], 1u);
}

TEST_F(SoundMaps, MapSamplesMatchTheReferenceAndThePredictorCarriesIntoQueuedMaps) {
    for (uint8_t coding : {uint8_t(0x05), uint8_t(0x01), uint8_t(0x04), uint8_t(0x11), uint8_t(0x10), uint8_t(0x00)}) {
        SCOPED_TRACE(int(coding));
        audio_test_reset();
        TestMap a = make_map(coding, 5, 0);
        TestMap b = make_map(coding, 4, 5000);
        ref::State state;
        std::vector<int16_t> expected_a = expected_map_frames(a.groups, coding, state);
        std::vector<int16_t> expected_b = expected_map_frames(b.groups, coding, state);   // carried on
        ref::State fresh;
        std::vector<int16_t> b_from_rest = expected_map_frames(b.groups, coding, fresh);
        ASSERT_NE(expected_b, b_from_rest);   // the carry-over is audible in this material

        audio.sound_map_predictor[0] = 12345;   // SM_Out on an idle driver starts from rest
        ASSERT_EQ(sm_call(1, uint32_t(a.id)), 0u);
        EXPECT_EQ(audio.current.samples, expected_a);
        EXPECT_EQ(audio.current.sample_count, int32_t(expected_a.size() / 2));
        ASSERT_EQ(sm_call(1, uint32_t(b.id)), 0u);
        run_to_frame(audio.current.sample_count);
        ASSERT_EQ(audio.current.id, b.id);
        EXPECT_EQ(audio.current.samples, expected_b);

        // Output again on an idle driver: the predictor starts from rest.
        run_to_frame(audio.current.start + audio.current.sample_count);
        ASSERT_EQ(sm_call(1, uint32_t(b.id)), 0u);
        EXPECT_EQ(audio.current.samples, b_from_rest);
    }
}

TEST_F(SoundMaps, FrameCountsPerRate) {
    struct Case {
        uint8_t coding;
        int groups;
        int32_t frames;
    };
    const Case cases[] = {
        {0x05, 18, 4704},   // 2,016 samples at 18.9 kHz
        {0x01, 18, 2352},   // at 37.8 kHz
        {0x04, 1, 522},     // 224 samples * 7 / 3 = 522.67
        {0x11, 3, 196},     // 168 samples * 7 / 6
        {0x05, 0, 0},
    };
    for (const Case& c : cases) {
        audio_test_reset();
        TestMap m = make_map(c.coding, c.groups);
        ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
        EXPECT_EQ(audio.current.sample_count, c.frames) << int(c.coding) << " " << c.groups;
        EXPECT_EQ(audio.current.samples.size(), size_t(c.frames) * 2);
    }
}

TEST_F(SoundMaps, TheBufferIsReadWhenTheMapBecomesCurrent) {
    TestMap a = make_map(0x05, 18);
    TestMap b = make_map(0x05, 18, 777);
    ASSERT_EQ(sm_call(1, uint32_t(a.id)), 0u);
    const std::vector<int16_t> playing = audio.current.samples;
    ASSERT_EQ(sm_call(1, uint32_t(b.id)), 0u);
    guest_fill(a.buffer, 0, 18 * 128);   // too late: already decoded
    guest_fill(b.buffer, 0, 18 * 128);   // in time: b is read at the switch
    EXPECT_EQ(audio.current.samples, playing);
    run_to_frame(4704);
    ASSERT_EQ(audio.current.id, b.id);
    for (int16_t v : audio.current.samples) ASSERT_EQ(v, 0);
}

TEST_F(SoundMaps, NextEventAndTheCpuDeadline) {
    EXPECT_EQ(next_audio_event(), std::numeric_limits<int64_t>::max());
    make_map(0x05, 18);
    make_map(0x05, 18);
    cpu.instruction_count = 1000001;   // audio time 11,025
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    ASSERT_EQ(sm_call(1, 1), 0u);
    EXPECT_EQ(audio.current.start, 11025);
    const int64_t end = ((11025 + 4704) * int64_t(4000000) + 44099) / 44100;
    EXPECT_EQ(next_audio_event(), end);
    EXPECT_EQ(cpu.event_deadline, end);
    // A deadline already earlier stays; queuing does not touch it.
    sm_call(2);
    cpu.event_deadline = 1000500;
    ASSERT_EQ(sm_call(1, 1), 0u);
    EXPECT_EQ(cpu.event_deadline, 1000500);
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    ASSERT_EQ(sm_call(1, 2), 0u);
    EXPECT_EQ(cpu.event_deadline, std::numeric_limits<int64_t>::max());
    // The end rounds up: one count before it the map has not ended.
    cpu.instruction_count = next_audio_event() - 1;
    sound_map_event();
    EXPECT_EQ(audio.current.id, 1);
    cpu.instruction_count += 1;
    sound_map_event();
    EXPECT_EQ(audio.current.id, 2);
}

TEST_F(SoundMaps, PlayStatus) {
    // 507 groups of 4-bit stereo at 18.9 kHz: 132,496 frames, just over 3 s.
    TestMap m = make_map(0x05, 507);
    const uint32_t at = 0x310000;
    guest_write16(at + 4, 0x5555);
    cpu.d[2] = 1;
    cpu.a[0] = at;
    EXPECT_EQ(audio_getstat(SS_SM), 190u);
    EXPECT_EQ(guest_read16(at), 0);
    EXPECT_EQ(guest_read16(at + 2), 0);
    EXPECT_EQ(guest_read16(at + 4), 0);

    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
    cpu.instruction_count = 2 * 4000000;   // 2 s later
    cpu.d[2] = 1;
    cpu.a[0] = at;
    guest_write16(at + 4, 0x5555);
    EXPECT_EQ(audio_getstat(SS_SM), 0u);
    EXPECT_EQ(guest_read16(at), 150);
    EXPECT_EQ(guest_read16(at + 2), 225);
    EXPECT_EQ(guest_read16(at + 4), 0);

    sm_call(2);
    cpu.d[2] = 1;
    cpu.a[0] = at;
    EXPECT_EQ(audio_getstat(SS_SM), 190u);
    EXPECT_EQ(guest_read16(at), 0);
}

TEST_F(SoundMaps, UnhandledCodesAndFunctions) {
    struct Case {
        bool setstat;
        uint32_t code;
        uint16_t function;
        uint32_t result;
        const char* line;
    };
    const Case cases[] = {
        {true, SS_SM, 4, 0, "SM function 4 not implemented\n"},
        {true, SS_SM, 0x1F, 0, "SM function 1f not implemented\n"},
        {true, SS_SD, 7, 0, "SD function 7 not implemented\n"},
        {true, 0x40, 2, 208, "audio setstat 40 fn 2\n"},
        {false, SS_SM, 2, 208, "audio getstat 3b fn 2\n"},
        {false, SC_Atten, 0, 208, "audio getstat 3d fn 0\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        cpu.d[2] = 0xABCD0000u | c.function;
        EXPECT_EQ(c.setstat ? audio_setstat(c.code) : audio_getstat(c.code), c.result) << c.line;
        EXPECT_EQ(log.text(), c.line);
    }
}

TEST_F(SoundMaps, TraceLines) {
    log_level = 2;
    LogCapture log;
    make_map(0x05, 18);
    make_map(0x05, 1);
    ASSERT_EQ(sm_call(1, 1), 0u);
    ASSERT_EQ(sm_call(1, 2), 0u);
    run_to_frame(4704);
    cpu.d[3] = 0x00FF00FF;
    audio_setstat(SC_Atten);
    const std::string& text = log.text();
    EXPECT_NE(text.find("SM_Creat coding 05 groups 18 -> 1 @140030\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SM_Creat coding 05 groups 1 -> 2 @"), std::string::npos) << text;
    EXPECT_NE(text.find("sm_decode id 1 cyc 0 rendered 0 ck "), std::string::npos) << text;
    EXPECT_NE(text.find(" cont 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SM_Out 1 start (4704 samples)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SM_Out 2 queued\n"), std::string::npos) << text;
    EXPECT_NE(text.find("rendered 4704 ck "), std::string::npos) << text;
    EXPECT_NE(text.find(" cont 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SM switch to 2 at 4704\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SC_Atten 00ff00ff\n"), std::string::npos) << text;
    log_level = 1;
}

TEST_F(SoundMaps, DecodeChecksumOfTheGuestBuffer) {
    sm_call(0, 0x05, 1);
    const uint32_t buffer = cpu.a[0];
    uint32_t ck = 0;
    for (uint32_t i = 0; i < 128; i++) {
        guest_write8(buffer + i, uint8_t(i * 7 + 3));
        ck = ck * 31 + uint8_t(i * 7 + 3);
    }
    log_level = 2;
    LogCapture log;
    cpu.instruction_count = 4000000;
    sm_call(1, 1);
    char expected[96];
    std::snprintf(expected, sizeof expected, "sm_decode id 1 cyc 4000000 rendered 44100 ck %08x cont 0\n", ck);
    EXPECT_NE(log.text().find(expected), std::string::npos) << log.text();
    log_level = 1;
}

TEST_F(SoundMaps, AttenuationBits) {
    struct Case {
        uint32_t d3;
        int32_t ll, lr, rr, rl;
    };
    const Case cases[] = {
        {0x00FF00FF, 255, 0, 255, 0},   // bytes 0, 255, 0, 255 from the top: the channels swap
        {0xFF00FF00, 0, 255, 0, 255},   // the initial values
        {0x12345678, 0x34, 0x12, 0x78, 0x56},
    };
    EXPECT_EQ(audio.audio_attenuation[0], 0);
    EXPECT_EQ(audio.audio_attenuation[1], 255);
    EXPECT_EQ(audio.audio_attenuation[2], 0);
    EXPECT_EQ(audio.audio_attenuation[3], 255);
    for (const Case& c : cases) {
        cpu.d[3] = c.d3;
        EXPECT_EQ(audio_setstat(SC_Atten), 0u);
        EXPECT_EQ(audio.audio_attenuation[0], c.ll) << std::hex << c.d3;
        EXPECT_EQ(audio.audio_attenuation[1], c.lr) << std::hex << c.d3;
        EXPECT_EQ(audio.audio_attenuation[2], c.rr) << std::hex << c.d3;
        EXPECT_EQ(audio.audio_attenuation[3], c.rl) << std::hex << c.d3;
    }
}

TEST_F(SoundMaps, AttenuationAppliesFromTheMomentItIsSet) {
    TestMap m = make_map(0x05, 18);
    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
    const std::vector<int16_t> frames = audio.current.samples;
    run_to_frame(1000);
    cpu.d[3] = 0x00FF00FF;   // swap
    audio_setstat(SC_Atten);
    EXPECT_EQ(audio.rendered, 1000);
    run_to_frame(2000);
    audio_field();
    const std::vector<int16_t>& out = submitted().frames;
    ASSERT_EQ(out.size(), 4000u);
    for (size_t i = 0; i < 2000; i++) {
        const size_t swap = i < 1000 ? 0 : 1;
        ASSERT_EQ(out[2 * i], frames[2 * i + swap]) << i;
        ASSERT_EQ(out[2 * i + 1], frames[2 * i + 1 - swap]) << i;
    }
}

TEST_F(SoundMaps, StopRendersUpToNowFirst) {
    TestMap m = make_map(0x05, 18);
    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
    const std::vector<int16_t> frames = audio.current.samples;
    run_to_frame(300);
    sm_call(2);
    EXPECT_EQ(audio.rendered, 300);
    run_to_frame(400);
    audio_field();
    const std::vector<int16_t>& out = submitted().frames;
    ASSERT_EQ(out.size(), 800u);
    for (size_t i = 0; i < 600; i++) ASSERT_EQ(out[i], frames[i]) << i;
    for (size_t i = 600; i < 800; i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(audio.current.samples.size(), frames.size());   // kept until replaced
}
