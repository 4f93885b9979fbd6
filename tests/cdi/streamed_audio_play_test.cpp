// Streamed audio end to end: real-time play of a builder-made disc routes its
// Form 2 audio sectors to the speaker, and the audio driver plays them in the
// next fields, unless a sound map is playing.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "tests/cdi/disc_fixture.h"

static const char music_disc[] =
    "rtfile music fnum 1\n"
    "  sectors 4 ch 0 sm audio+form2 ci 1 seed 7   # stereo level B\n"
    "  sectors 1 ch 0 sm data+eor\n"
    "end\n";

static std::vector<int16_t> submitted;
static void collect(const int16_t* frames, int32_t count) { submitted.assign(frames, frames + 2 * count); }

static constexpr uint32_t pcb = 0x200000, data_cil = 0x200300, pcl = 0x200400, buffer = 0x210000;

class StreamedAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        static const std::string bin = build_disc("streamed_audio", music_disc);
        guest_memory_init();
        cpu = CpuState{};
        for (ProcessRecord& p : process_table) p = ProcessRecord{};
        process_table[0].active = 1;
        process_table[0].pid = 1;
        current_process = &process_table[0];
        free_list = {{0x140000, 0xDC0000}};
        ASSERT_EQ(disc_open(bin.c_str()), 0);
        cd_reset();
        audio_init();
        host_services.audio_out_submit = collect;
        submitted.clear();
    }
    void TearDown() override {
        host_services = default_host_services();
        current_process = nullptr;
    }

    // Plays the file with audio channel 0 for the speaker and data into one list.
    static void start_play() {
        guest_write32(pcl + 10, buffer);
        guest_write32(pcl + 14, 10);
        guest_write32(data_cil, pcl);
        guest_write16(pcb + 2, 501);     // signal
        guest_write32(pcb + 4, 1);       // records
        guest_write32(pcb + 8, 1);       // channel mask: channel 0
        guest_write16(pcb + 12, 1);      // audio channel mask: channel 0 to the speaker
        guest_write32(pcb + 22, data_cil);
        int32_t slot = cd_open("music", 1);
        ASSERT_GE(slot, 0);
        cpu.a[0] = pcb;
        ASSERT_EQ(cd_setstat(slot, SS_Play), 0u);
    }

    static bool any_sound() {
        for (int16_t s : submitted)
            if (s != 0) return true;
        return false;
    }
};

TEST_F(StreamedAudio, AudioSectorsOfThePlayReachTheSpeaker) {
    start_play();
    EXPECT_EQ(audio_ring_count(), 0);
    cd_sector_tick();
    int32_t after_one = audio_ring_count();
    EXPECT_GT(after_one, 0);   // one sector of 18 sound groups went into the ring
    cd_sector_tick();
    EXPECT_GT(audio_ring_count(), after_one);
    EXPECT_EQ(guest_read32(pcl + 18), 0u);   // audio for the speaker goes to no list

    cpu.instruction_count = 66666;
    audio_field();
    ASSERT_FALSE(submitted.empty());
    EXPECT_TRUE(any_sound());
}

TEST_F(StreamedAudio, APlayingSoundMapPreemptsTheStream) {
    start_play();
    cd_sector_tick();
    cd_sector_tick();
    int32_t waiting = audio_ring_count();
    ASSERT_GT(waiting, 0);
    // A silent map plays: the field is silent and the stream waits in its ring.
    audio.current.active = 1;
    audio.current.id = 1;
    audio.current.samples.assign(2 * 44100, 0);
    audio.current.sample_count = 44100;
    audio.current.start = audio_time_now();
    cpu.instruction_count += 66666;
    audio_field();
    ASSERT_FALSE(submitted.empty());
    EXPECT_FALSE(any_sound());
    EXPECT_EQ(audio_ring_count(), waiting);
}
