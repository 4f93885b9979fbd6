// The sound level, the audio set-up, the effects load with its retries, and
// the sound maps' own buffers given back.
#include <gtest/gtest.h>

#include "runtime/cdi/disc.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/game/stream/audio_support.h"
#include "tests/support/fatal_capture.h"

using namespace audio_test;

namespace {

// The long the driver was last given, from its four attenuations.
uint32_t sent_attenuation() {
    // The long's bytes from the top are lr, ll, rl and rr, which differs from the order of the
    // array. With sattenuation the two crossed paths, lr and rl, are the bytes at 0xFF.
    const int32_t* a = audio.audio_attenuation;   // ll, lr, rr, rl
    return uint32_t(a[1]) << 24 | uint32_t(a[0]) << 16 | uint32_t(a[3]) << 8 | uint32_t(a[2]);
}

class AudioSetup : public StreamTest {};

TEST_F(AudioSetup, LevelsBecomeTheFourAttenuationBytes) {
    struct Case {
        uint32_t level;
        uint32_t both, straight;   // attenuation, sattenuation
    };
    // One rule gives all the rows. The level is divided by 10, or by 12 for sattenuation, unless
    // it is above 254. The result is ORed in at all four byte positions, and sattenuation then ORs
    // in 0xFF00FF00. For 100 that is 10 and 8, hence 0x0A0A0A0A and 0xFF08FF08. For 300, which is
    // 0x12C, the ninth bit spills into the next byte and turns 2C into 2D.
    const Case cases[] = {
        {0, 0x00000000u, 0xFF00FF00u},
        {9, 0x00000000u, 0xFF00FF00u},
        {100, 0x0A0A0A0Au, 0xFF08FF08u},
        {248, 0x18181818u, 0xFF14FF14u},
        {254, 0x19191919u, 0xFF15FF15u},
        {255, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {300, 0x2D2D2D2Cu, 0xFF2DFF2Cu},              // 300 itself, shifted as a whole long
        {0xFFFFFFFBu, 0x00000000u, 0xFF00FF00u},       // -5: a signed division toward zero
        {0xFFFFFF9Cu, 0xFFFFFFF6u, 0xFFFFFFF8u},       // -100: -10 and -8, their high bytes ORed in
    };
    for (const Case& k : cases) {
        for (bool straight : {false, true}) {
            SCOPED_TRACE(std::to_string(k.level) + (straight ? " sattenuation" : " attenuation"));
            // None of the levels has 0x77 as its low byte, so a missing store cannot pass
            // unnoticed.
            attenuation_level = 0x77;
            LibCall c = call(straight ? sattenuation_at : attenuation_at, {k.level});
            EXPECT_EQ(sent_attenuation(), straight ? k.straight : k.both);
            // The level is kept as a byte and undivided: 300 is stored as 0x2C.
            EXPECT_EQ(uint32_t(attenuation_level), k.level & 0xFF);
            EXPECT_EQ(D0, 0u);
            expect_kept(c);
            EXPECT_TRUE(changed_outside(c, {{attenuation_level.address(), attenuation_level.address() + 1}}).empty());
        }
    }
}

TEST_F(AudioSetup, InitAudioSetsUpTheSoundMapsAndLoadsTheEffectsOnce) {
    const std::string bin = build_disc("audio_setup", "rtfile music fnum 1\n  record 1 ch 0 sm audio+form2 ci 5\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    audio_flags = 0x0100;   // the high byte is not looked at
    // Stale values, which the set-up has to replace with 0.
    music_half = 9;
    current_effect = 0x1234;
    effect_queue = 0x5678;
    LibCall c = call(init_audio_at, {});
    expect_kept(c);
    // The whole word is compared, so the high byte set above must be gone as well.
    EXPECT_EQ(uint32_t(audio_flags), uint32_t(audio_set_up));
    EXPECT_EQ(uint32_t(smap_path), uint32_t(audio_path));
    EXPECT_EQ(uint32_t(music_half), 0u);
    EXPECT_EQ(uint32_t(current_effect), 0u);
    EXPECT_EQ(uint32_t(effect_queue), 0u);
    EXPECT_EQ(uint32_t(sig_audio_out), 307u);
    EXPECT_EQ(uint32_t(own_pid), 1u);
    EXPECT_NE(uint32_t(music_path), 0xFFFFFFFFu) << "the music file is open";
    EXPECT_NE(uint32_t(music_path), uint32_t(audio_path));
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        // The driver's slots are indexed by sound map id and the ids here start at 1, hence i + 1.
        const SoundMapSlot& s = audio.slots[i + 1];
        EXPECT_EQ(uint32_t(smap_id[i]), i + 1);
        EXPECT_TRUE(s.in_use);
        EXPECT_EQ(s.coding, 5);
        EXPECT_EQ(s.groups, 18);
        EXPECT_EQ(uint32_t(smap_buffer[i]), s.buffer);
        EXPECT_EQ(uint32_t(smap_block[i]), s.map_block);
        // smap_data keeps a second copy of the map's own buffer address. restore_smaps takes the
        // address from there after an effect has pointed the map elsewhere.
        EXPECT_EQ(uint32_t(smap_data[i]), s.buffer);
        // Each status block is 4 bytes: a status word, then the signal number, which is the same
        // 307 as in sig_audio_out.
        EXPECT_EQ(guest_read16(smap_status.address() + 4 * i), 0u);
        EXPECT_EQ(guest_read16(smap_status.address() + 4 * i + 2), 307u);
    }
    // The effects load ran once, last.
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls_of(ss_play_at).size(), 1u);
    EXPECT_EQ(calls.back().entry, play_error_at);

    // A second call changes nothing and calls nothing.
    guest_write32(call_log_at, 0);
    // The set-up flag is now on, so this call has to return before doing any work; a second load
    // would log calls.
    c = call(init_audio_at, {});
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_TRUE(changed_outside(c).empty());
    expect_kept(c);
    disc_open(nullptr);
}

TEST_F(AudioSetup, TheEffectsLoadFillsTheListsRecordsAndPlayControlBlock) {
    // What the load must overwrite, and the record bytes it must leave.
    for (uint32_t k = 0; k < 16; k++) guest_write32(audio_cil + 4 * k, 0xC1C10000u + k);
    // The pattern differs from byte to byte, so the bytes the load must leave alone can be told
    // from ones it wrote.
    for (uint32_t i = 0; i < effect_count * effect_record_bytes; i++) effect_records[i] = uint8_t(0xE0 + i);
    // A fresh load resets the error count, while a retry within the same load keeps it, as the
    // next test shows.
    read_error_count = 2;
    play_done = 7;
    play_failed = 7;
    LibCall c = call(load_effects_at, {});
    expect_kept(c);
    EXPECT_EQ(read_error_count, 0);

    // Six channels, one per effect, point to their lists; the other ten entries must be zero, not
    // the pattern written above.
    for (uint32_t k = 0; k < 16; k++) EXPECT_EQ(guest_read32(audio_cil + 4 * k), k < 6 ? pcl_at(k) : 0u) << k;
    // The effects' blocks: 2, 1, 3, 2, 4, 1 sectors; 4 alone.
    const uint32_t data[6] = {buf_a_at, buf_a_at + 4608, buf_a_at + 6912, buf_a_at + 13824, buf_b_at, buf_a_at + 18432};
    const uint32_t lengths[6] = {2, 1, 3, 2, 4, 1};
    for (uint32_t e = 0; e < 6; e++) {
        SCOPED_TRACE(e);
        uint32_t r = record(e);
        EXPECT_EQ(guest_read32(r + effect_next), 0u);
        EXPECT_EQ(guest_read32(r + effect_key), 0u);
        EXPECT_EQ(guest_read8(r + effect_flags), 0u);
        EXPECT_EQ(guest_read32(r + effect_length), lengths[e]);
        EXPECT_EQ(guest_read32(r + effect_data), data[e]);
        for (uint32_t unused : {8u, 9u, 10u, 11u, 13u})
            EXPECT_EQ(guest_read8(r + unused), uint8_t(0xE0 + e * effect_record_bytes + unused));
        uint32_t pcl = pcl_at(e);
        EXPECT_EQ(guest_read16(pcl + pcl_sig), 503u);
        EXPECT_EQ(guest_read32(pcl + pcl_nxt), 0u);
        // The list and the effect's record must name the same address, since the play fills the
        // one and the effect is later found through the other.
        EXPECT_EQ(guest_read32(pcl + pcl_buf), data[e]);
        EXPECT_EQ(guest_read32(pcl + pcl_sz), 255u);
        EXPECT_EQ(guest_read32(pcl + pcl_error), 0u);
        EXPECT_EQ(guest_read32(pcl + pcl_cnt), 0u);
    }

    std::vector<LoggedCall> calls = logged_calls();
    // One control block, six lists, the seek, the play and the error check make ten.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].entry, set_pcb_at);
    // 0x3F selects channels 0 to 5, one per effect. The seventh argument is the audio channel
    // table; the data table is checked through the control block below.
    const uint32_t pcb_args[7] = {0, 501, 1, 0x3F, 0, 0, audio_cil};
    for (int k = 0; k < 7; k++) EXPECT_EQ(calls[0].args[k], pcb_args[k]) << k;
    EXPECT_EQ(guest_read32(play_pcb + pcb_data_cil), 0u);
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(calls[1 + i].entry, set_pcl_at);
        EXPECT_EQ(calls[1 + i].args[0], pcl_at(i)) << "lists in order";
    }
    EXPECT_EQ(calls[7].entry, lib_lseek_at);
    EXPECT_EQ(calls[7].args[0], 0x77u);
    // This is sector 14,678 in units of 2048 bytes.
    EXPECT_EQ(calls[7].args[1], 0x1CAB000u);
    EXPECT_EQ(calls[7].args[2], 0u);
    EXPECT_EQ(calls[8].entry, ss_play_at);
    EXPECT_EQ(calls[8].args[0], 0x77u);
    EXPECT_EQ(calls[8].args[1], rtr_at);
    EXPECT_EQ(calls[9].entry, play_error_at);
    // play_failed was 7 before the load, so a 0 here shows that it was cleared before the play and
    // not set again.
    EXPECT_EQ(calls[9].args[0], 0u) << "play_failed cleared";
    EXPECT_EQ(uint32_t(play_done), 1u);
}

// play_error asks for another attempt: the double spoils what the attempt set
// up, and the next attempt sets it all up again before its play.
uint32_t spoiling_play_error(uint32_t entry) {
    // The long at script_at + 4 counts the answers already used. It is 0 just for the first
    // attempt, so the second attempt's work is not spoiled.
    if (guest_read32(audio_test::script_at + 4) == 0) {
        for (uint32_t k = 0; k < 16; k++) guest_write32(audio_cil + 4 * k, 0xBAD00000u);
        guest_fill(effect_records.address(), 0xBB, 132);
        // 26 bytes are the whole control block, up to the end of the data table pointer at offset
        // 22.
        guest_fill(play_pcb, 0xCC, 26);
        read_error_count = 1;
    }
    return audio_test::play_error_double(entry);
}

TEST_F(AudioSetup, ARetriedLoadSetsEverythingUpAgainAndKeepsTheErrorCount) {
    install_doubles({{abort_rtrs_at, recording_double},
                     {set_pcb_at, set_pcb_double},
                     {set_pcl_at, set_pcl_double},
                     {play_error_at, spoiling_play_error},
                     {lib_lseek_at, recording_double},
                     {ss_play_at, ss_play_double}});
    // The first answer, 1, asks for another attempt and the second, 0, ends the load.
    script({1, 0});
    LibCall c = call(load_effects_at, {});
    expect_kept(c);
    EXPECT_EQ(read_error_count, 1) << "not reset by the second attempt";
    EXPECT_EQ(calls_of(set_pcb_at).size(), 2u);
    // Six lists per attempt, so both attempts built all of them.
    EXPECT_EQ(calls_of(set_pcl_at).size(), 12u);
    EXPECT_EQ(calls_of(ss_play_at).size(), 2u);
    EXPECT_EQ(calls_of(play_error_at).size(), 2u);
    for (uint32_t k = 0; k < 16; k++) EXPECT_EQ(guest_read32(audio_cil + 4 * k), k < 6 ? pcl_at(k) : 0u) << k;
    for (uint32_t e = 0; e < 6; e++) {
        EXPECT_EQ(guest_read32(record(e) + effect_next), 0u);
        EXPECT_EQ(flags_of(e), 0u);
    }
    EXPECT_EQ(guest_read32(record(4) + effect_data), buf_b_at);
    EXPECT_EQ(guest_read16(play_pcb + pcb_sig), 501u);
    EXPECT_EQ(guest_read32(play_pcb + pcb_chan), 0x3Fu);
}

TEST_F(AudioSetup, APlayThatIsRefusedOrEndsWithoutAFlagCountsAsFailed) {
    for (uint32_t mode : {uint32_t(play_refused), uint32_t(play_unflagged)}) {
        SCOPED_TRACE(mode);
        // Created anew for each mode, so the text searched below holds the messages of this run
        // alone.
        LogCapture log;
        guest_write32(call_log_at, 0);
        guest_write32(ss_play_mode_at, mode);
        script({});
        LibCall c = call(load_effects_at, {});
        expect_kept(c);
        std::vector<LoggedCall> errors = calls_of(play_error_at);
        ASSERT_EQ(errors.size(), 1u);
        // The flag has to be set before play_error is called, because play_error decides on it.
        // play_done is 1 too, although no end of record was signalled.
        EXPECT_EQ(errors[0].args[0], 1u) << "play_failed when play_error looks";
        EXPECT_EQ(uint32_t(play_done), 1u);
        EXPECT_EQ(uint32_t(play_failed), 1u);
        const char* line =
            mode == play_refused ? "effects play not started" : "effects play finished without an end of record";
        EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    }
}

TEST_F(AudioSetup, RestoreSmapsGivesBothMapsTheirOwnBuffers) {
    set_up_audio();
    for (uint32_t i = 0; i < 2; i++) {
        uint32_t b = smap_block[i];
        // The maps are made to look as if they were playing a three-sector effect: 3 * 2304 = 6912
        // bytes and 3 * 18 = 54 groups.
        guest_write32(b + smap_block_buffer, 0x123456);
        guest_write32(b + smap_block_size, 6912);
        guest_write16(b + smap_block_groups, 54);
        guest_write16(b + smap_block_clear, 0xFFFF);
    }
    LibCall c = call(restore_smaps_at, {});
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    for (uint32_t i = 0; i < 2; i++) {
        uint32_t b = smap_block[i];
        EXPECT_EQ(guest_read32(b + smap_block_buffer), uint32_t(smap_data[i]));
        EXPECT_EQ(guest_read32(b + smap_block_size), 2304u);
        EXPECT_EQ(guest_read16(b + smap_block_groups), 18u);
        EXPECT_EQ(guest_read16(b + smap_block_clear), 0u);
        // Bytes 10 to 29 of each block are all that the routine may change; the rest of the block
        // and all other memory outside its stack scratch must stay the same.
        blocks.push_back({b + 10, b + 30});
    }
    EXPECT_TRUE(changed_outside(c, blocks).empty());
    // Checks d2 to d7 and a2 to a6; d0, d1, a0 and a1 may come back changed.
    for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]);
    for (int r = 2; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]);
}

}  // namespace
