// The overworld music and the voice-overs: their plays, the fade that stops
// the overworld music, and the disc given up.
#include <gtest/gtest.h>

#include "tests/game/stream/audio_support.h"

using namespace audio_test;

namespace {

class VoiceOvers : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        set_up_audio();
        music_path = 0x33;
        guest_write32(ss_play_mode_at, play_silent);
    }
};

TEST_F(VoiceOvers, TheOverworldMusicPlaysChannelZeroStraightFromSector81000) {
    play_done = 1;
    play_failed = 1;
    play_trigger = 1;
    read_error_count = 2;
    LibCall c = call(play_overworld_music_at, {});
    expect_kept(c);
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].entry, abort_rtrs_at);
    EXPECT_EQ(calls[1].entry, set_pcb_at);
    const uint32_t pcb[7] = {0, 501, 1, 1, 1, 0, 0};
    for (int k = 0; k < 7; k++) EXPECT_EQ(calls[1].args[k], pcb[k]) << k;
    EXPECT_EQ(calls[2].entry, lib_lseek_at);
    EXPECT_EQ(calls[2].args[0], 0x33u);
    EXPECT_EQ(calls[2].args[1], 81000u * 2048);
    EXPECT_EQ(calls[3].entry, ss_play_at);
    EXPECT_EQ(calls[3].args[0], 0x33u);
    EXPECT_EQ(calls[3].args[1], rtr_at);
    EXPECT_EQ(uint32_t(play_done), 0u);
    EXPECT_EQ(uint32_t(play_failed), 0u);
    EXPECT_EQ(uint32_t(play_trigger), 1u) << "not touched";
}

TEST_F(VoiceOvers, NothingStartsOnceTheDiscIsGivenUp) {
    read_error_count = 3;
    play_done = 1;
    LibCall c = call(play_overworld_music_at, {});
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(VoiceOvers, StoppingTheOverworldMusicFadesFromTheCurrentLevel) {
    struct Case {
        uint8_t level;
        std::vector<uint32_t> steps;   // the levels of the fade, one a field
    };
    std::vector<uint32_t> from_zero;
    for (uint32_t l = 0; l < 255; l += 8) from_zero.push_back(l);
    ASSERT_EQ(from_zero.size(), 32u) << "32 fields from full sound";
    const Case cases[] = {{255, {}}, {250, {250}}, {240, {240, 248}}, {0, from_zero}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.level));
        guest_write32(call_log_at, 0);
        attenuation_level = k.level;
        LibCall c = call(stop_overworld_music_at, {});
        expect_kept(c);
        std::vector<LoggedCall> waits = calls_of(wait_for_line_event_at);
        ASSERT_EQ(waits.size(), k.steps.size());
        for (size_t i = 0; i < waits.size(); i++) {
            // Each field's wait comes before its step; straight paths at level / 12 dB.
            EXPECT_EQ(waits[i].args[0], i == 0 ? uint32_t(k.level) : k.steps[i - 1]) << i;
            if (i > 0) {
                EXPECT_EQ(waits[i].args[1], k.steps[i - 1] / 12) << i;
            }
        }
        EXPECT_EQ(uint32_t(attenuation_level), 255u);
        for (int p = 0; p < 4; p++) EXPECT_EQ(audio.audio_attenuation[p], 255) << p;
        std::vector<LoggedCall> aborts = calls_of(ss_abort_at);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0].args[0], 0x33u);
        EXPECT_EQ(logged_calls().back().entry, ss_abort_at);
    }
}

TEST_F(VoiceOvers, AVoiceOverPlaysItsSectorAndChannelStraightAtFullLevel) {
    struct Case {
        uint32_t v, sector, channel;
    };
    const Case cases[] = {{0, 13710, 0}, {15, 13725, 15}, {16, 14251, 0}, {17, 14252, 1}, {26, 14261, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.v);
        guest_write32(call_log_at, 0);
        guest_write32(smap_block[0] + smap_block_buffer, 0x123456);
        play_done = 1;
        play_failed = 1;
        play_trigger = 1;
        attenuation_level = 255;
        LibCall c = call(start_voice_over_at, {k.v});
        expect_kept(c);
        std::vector<LoggedCall> calls = logged_calls();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].entry, abort_rtrs_at);
        EXPECT_EQ(calls[1].entry, set_pcb_at);
        const uint32_t pcb[7] = {0, 501, 1, 1u << k.channel, 1u << k.channel, 0, 0};
        for (int a = 0; a < 7; a++) EXPECT_EQ(calls[1].args[a], pcb[a]) << a;
        EXPECT_EQ(calls[2].entry, lib_lseek_at);
        EXPECT_EQ(calls[2].args[0], 0x77u);
        EXPECT_EQ(calls[2].args[1], k.sector * 2048);
        EXPECT_EQ(calls[3].entry, ss_play_at);
        EXPECT_EQ(calls[3].args[0], 0x77u);
        EXPECT_EQ(uint32_t(play_done), 0u);
        EXPECT_EQ(uint32_t(play_failed), 0u);
        EXPECT_EQ(uint32_t(play_trigger), 0u);
        EXPECT_EQ(uint32_t(attenuation_level), 0u);
        EXPECT_EQ(audio.audio_attenuation[1], 0) << "both channels to both outputs";
        EXPECT_EQ(guest_read32(smap_block[0] + smap_block_buffer), uint32_t(smap_data[0])) << "maps restored";
    }
}

}  // namespace
