// The streamed music: the start of a piece with its seek and play structures,
// its replay and its stop, and the signal side: the music's signals, one
// output per 307 with the current effect mixed in, and the mixing itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/stream/play_structures.h"
#include "tests/game/stream/audio_support.h"

using namespace audio_test;

namespace {

// Deterministic bytes for buffers of the tests.
uint8_t pattern_byte(uint32_t seed, uint32_t i) { return uint8_t((i * 131u + seed * 71u + (i >> 7) * 29u) ^ (seed >> 3)); }

// The same seed and index give the same byte, so a test can fill two areas with different seeds
// and tell from the result which one a byte came from.
void fill(uint32_t at, uint32_t n, uint32_t seed) {
    for (uint32_t i = 0; i < n; i++) guest_write8(at + i, pattern_byte(seed, i));
}

// Copies guest memory out, so the result is a snapshot that later calls cannot change. Tests take
// it before a call to have something to compare with afterwards.
std::vector<uint8_t> bytes_at(uint32_t at, uint32_t n) {
    std::vector<uint8_t> b(n);
    for (uint32_t i = 0; i < n; i++) b[i] = guest_read8(at + i);
    return b;
}

// The mix as the game's mixing is described: in each 128-byte group, bytes 1
// and 3 of each of the four parameter longs from the effect, the data bytes
// ORed.
std::vector<uint8_t> mixed(const std::vector<uint8_t>& music, const std::vector<uint8_t>& effect) {
    // Starting from the music leaves the even parameter bytes as the music's. In a group, bytes 1,
    // 3, 5 and so on to 15 are replaced, bytes 0 to 14 at even places stay, and from byte 16 on
    // the two are combined: 0x12 and 0x41 give 0x53.
    std::vector<uint8_t> out = music;
    for (size_t i = 0; i < out.size(); i++) {
        size_t in_group = i % 128;
        if (in_group < 16) {
            if (in_group % 2 == 1) out[i] = effect[i];
        } else {
            out[i] = uint8_t(music[i] | effect[i]);
        }
    }
    return out;
}

// Base for the tests that call the music routines from outside. It starts with the stream not
// streaming, so a test that needs the flag sets it through streaming() or by calling start_music.
class Music : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        set_up_audio();
        // A recognisable path number, which the logged seek and play calls must carry as their
        // first argument.
        music_path = 0x33;
        // With this mode the play double lets the start's wait for a first sector end. Tests that
        // need another outcome write a different mode before the call.
        guest_write32(ss_play_mode_at, music_arrives);
    }
    // Sets the one bit and keeps the other bits of the low flag byte.
    static void streaming() { audio_flags_low = uint8_t(audio_flags_low | music_streaming); }
};

// Runs one complete start over deliberately stale state, then checks the structures, the variables
// and the order of the calls. Piece 9 is used because it lies in the second group and on channel
// 1, so neither part of the position is zero.
TEST_F(Music, StartMusicSetsUpTheRingPlaysThePieceAndStartsTheOutputs) {
    // What the start must overwrite.
    for (uint32_t k = 0; k < 16; k++) guest_write32(audio_cil + 4 * k, 0xC1C10000u + k);
    // 0xEE marks the bytes that the start leaves alone; the checks on the lists' byte 1 and on
    // offset 22 below rely on it.
    guest_fill(music_pcb.address(), 0xEE, 26);
    guest_fill(music_pcl_a.address(), 0xEE, 28);
    guest_fill(music_pcl_b.address(), 0xEE, 28);
    fill(smap_data[0], 2304, 1);
    // A buffer pointer that points away from the sound map's own data, so that the check for
    // restored maps has something to restore.
    guest_write32(smap_block[0] + smap_block_buffer, 0x123456);
    current_effect = record(3);
    effect_queue = record(1);
    music_half = 0;
    // Left over from an earlier piece, play_done would look like the end of this one and
    // music_flowing like a sector that has come. Both have to be 0 after the start.
    play_done = 1;
    music_flowing = 1;
    attenuation_level = 200;
    LibCall c = call(start_music_at, {9});
    expect_kept(c);

    EXPECT_EQ(uint32_t(current_music), 9u);
    EXPECT_EQ(guest_read32(smap_block[0] + smap_block_buffer), uint32_t(smap_data[0])) << "maps restored";
    // Piece 9 is on channel 9 % 8 = 1, so entry 1 holds the first list and the other fifteen are
    // cleared. The channel mask checked below is the same number as a bit: 1 << 1 = 2.
    for (uint32_t k = 0; k < 16; k++)
        EXPECT_EQ(guest_read32(audio_cil + 4 * k), k == 1 ? music_pcl_a.address() : 0u) << k;
    const uint32_t pcb = music_pcb.address();
    EXPECT_EQ(guest_read16(pcb + pcb_stat), 0u);
    EXPECT_EQ(guest_read16(pcb + pcb_sig), 305u);
    EXPECT_EQ(guest_read32(pcb + pcb_rec), 1u);
    EXPECT_EQ(guest_read32(pcb + pcb_chan), 2u);
    EXPECT_EQ(guest_read16(pcb + pcb_achan), 0u);
    EXPECT_EQ(guest_read32(pcb + pcb_video_cil), 0u);
    EXPECT_EQ(guest_read32(pcb + pcb_audio_cil), uint32_t(audio_cil));
    EXPECT_EQ(guest_read32(pcb + pcb_data_cil), 0u);
    // The two lists point at each other, A to B and B to A, which makes the ring. Each takes one
    // sector into its own sound map and raises 306 when it is filled, and each has its own error
    // record, 30 bytes apart.
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        uint32_t l = i ? music_pcl_b.address() : music_pcl_a.address();
        EXPECT_EQ(guest_read8(l + pcl_ctrl), 0u);
        EXPECT_EQ(guest_read8(l + 1), 0xEEu) << "not written";
        EXPECT_EQ(guest_read8(l + pcl_sm), 0u);
        EXPECT_EQ(guest_read8(l + pcl_ci), 0u);
        EXPECT_EQ(guest_read16(l + pcl_sig), 306u);
        EXPECT_EQ(guest_read32(l + pcl_nxt), i ? music_pcl_a.address() : music_pcl_b.address());
        EXPECT_EQ(guest_read32(l + pcl_buf), uint32_t(smap_buffer[i]));
        EXPECT_EQ(guest_read32(l + pcl_sz), 1u);
        EXPECT_EQ(guest_read32(l + pcl_error), pcl_error_record.address() + 30 * i);
        EXPECT_EQ(guest_read16(l + 22), 0xEEEEu) << "not written";
        EXPECT_EQ(guest_read32(l + pcl_cnt), 0u);
    }
    EXPECT_EQ(uint32_t(current_effect), 0u);
    EXPECT_EQ(uint32_t(effect_queue), 0u);
    // -1 matches neither sound map, so the first output counts map 0 as new.
    EXPECT_EQ(music_last_half, -1);
    EXPECT_EQ(uint32_t(music_flowing), 0u);
    EXPECT_EQ(uint32_t(play_done), 0u);
    EXPECT_EQ(uint32_t(attenuation_level), 0u);
    EXPECT_EQ(audio.audio_attenuation[0], 0);
    EXPECT_EQ(audio.audio_attenuation[1], 0) << "both channels to both outputs";
    EXPECT_TRUE(audio_flags_low & music_streaming);
    EXPECT_EQ(uint32_t(audio_flags), 0x24u);
    EXPECT_EQ(bytes_at(smap_data[0], 2304), std::vector<uint8_t>(2304, 0)) << "the first sector silenced";
    // The signal mask is back at 0 on return; a count left over would keep the process from
    // getting its 306 and 307.
    EXPECT_EQ(process_table[0].signal_mask, 0);

    std::vector<LoggedCall> calls = logged_calls();
    std::vector<uint32_t> entries;
    for (const LoggedCall& k : calls) entries.push_back(k.entry);
    // The order matters: the seek comes before the play that reads from that position, and the
    // send comes last, after the play and two field waits, so that the outputs begin once the ring
    // has been set going.
    EXPECT_EQ(entries, (std::vector<uint32_t>{abort_rtrs_at, init_error_buffer_at, init_error_buffer_at, lib_lseek_at,
                                              ss_play_at, wait_for_line_event_at, wait_for_line_event_at,
                                              lib_send_at}));
    EXPECT_EQ(calls[1].args[0], 0u);
    EXPECT_EQ(calls[2].args[0], 1u);
    EXPECT_EQ(calls[3].args[0], 0x33u);
    // Piece 9 is in group 1 on channel 1: sector 1 * 9000 + 1 = 9001, of 2048 bytes each.
    EXPECT_EQ(calls[3].args[1], 9001u * 2048);
    EXPECT_EQ(calls[3].args[2], 0u);
    EXPECT_EQ(calls[4].args[0], 0x33u);
    EXPECT_EQ(calls[4].args[1], music_pcb.address());
    EXPECT_EQ(calls[7].args[0], 1u);
    // The start sends itself a 307, the signal that a finished output raises, so the first output
    // takes the same way as all later ones.
    EXPECT_EQ(calls[7].args[1], 307u);
}

TEST_F(Music, EachPieceIsSoughtInItsGroupAndChannel) {
    struct Case {
        uint32_t piece, offset, channel;
    };
    // The sector is piece / 8 * 9000 + piece % 8, and the channel is piece % 8. Piece 71 gives 8 *
    // 9000 + 7 = 72007, which times 2048 is 0x8CA3800. Pieces 7 and 64 stand on either side of a
    // change of group or channel.
    const Case cases[] = {
        {0, 0, 0}, {7, 7 * 2048, 7}, {9, 9001 * 2048, 1}, {15, 9007 * 2048, 7}, {71, 0x8CA3800, 7}, {64, 72000 * 2048, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.piece);
        // Writing 0 at the head of the log empties it, so the one seek counted below belongs to
        // this piece.
        guest_write32(call_log_at, 0);
        call(start_music_at, {k.piece});
        std::vector<LoggedCall> seeks = calls_of(lib_lseek_at);
        ASSERT_EQ(seeks.size(), 1u);
        EXPECT_EQ(seeks[0].args[1], k.offset);
        EXPECT_EQ(guest_read32(music_pcb.address() + pcb_chan), 1u << k.channel);
        // The table is checked in full on each pass, because the entry of the piece before must be
        // gone; two entries would send a second channel into the ring.
        for (uint32_t ch = 0; ch < 16; ch++)
            EXPECT_EQ(guest_read32(audio_cil + 4 * ch), ch == k.channel ? music_pcl_a.address() : 0u) << ch;

        // restart_music seeks the same sector for current_music, once the
        // first output has taken the sector.
        music_last_half = music_half == 0 ? 1 : 0;
        guest_write32(call_log_at, 0);
        call(restart_music_at, {});
        seeks = calls_of(lib_lseek_at);
        ASSERT_EQ(seeks.size(), 1u);
        EXPECT_EQ(seeks[0].args[1], k.offset);
    }
}

// The start still aborts the old play, records the piece and resets the attenuation, then returns
// before it touches the ring or the streaming flag. Recording the piece is what leaves
// current_music up to date although nothing plays.
TEST_F(Music, InHelpModeNoMusicPlaysAtFullVolume) {
    help_mode = 1;
    attenuation_level = 255;
    LibCall c = call(start_music_at, {12});
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry, abort_rtrs_at);
    EXPECT_EQ(uint32_t(current_music), 12u);
    EXPECT_EQ(uint32_t(attenuation_level), 0u);
    EXPECT_FALSE(audio_flags_low & music_streaming);
    // The listed ranges are the whole effect on memory, call log included; a write anywhere else
    // fails the test.
    EXPECT_TRUE(changed_outside(c, {{current_music.address(), current_music.address() + 4},
                                    {attenuation_level.address(), attenuation_level.address() + 1},
                                    {call_log_at, call_log_end}})
                    .empty());
}

// The start waits for a first sector that a refused play does not bring. Setting play_done ends
// that wait, and music_half stays 0 because no list was filled.
TEST_F(Music, APlayThatIsRefusedEndsTheWaitAsAnEndedPiece) {
    guest_write32(ss_play_mode_at, play_refused);
    LibCall c = call(start_music_at, {3});
    expect_kept(c);
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(music_half), 0u);
    EXPECT_EQ(calls_of(lib_send_at).size(), 1u) << "the outputs start all the same";
}

TEST_F(Music, RestartMusicPlaysThePieceAgainOnTheRunningRing) {
    call(start_music_at, {9});
    guest_write32(call_log_at, 0);
    const uint32_t pcb = music_pcb.address();
    // A status, signal and record count as a finished play might leave them. The replay has to
    // write all three again before it plays, while the channel mask and the lists keep the values
    // of the start.
    guest_write16(pcb + pcb_stat, 0x8101);
    guest_write16(pcb + pcb_sig, 244);
    guest_write32(pcb + pcb_rec, 0);
    // Cleared so that the 27 found afterwards proves that both error records were set up anew.
    guest_write32(pcl_error_record.address(), 0);
    guest_write32(pcl_error_record.address() + 30, 0);
    play_done = 1;
    // The two values differ, which is the state in which no sector waits for its output, so the
    // replay may go on at once.
    music_half = 1;
    music_last_half = 0;   // the last sector has gone out
    // Takes 56 bytes from music_pcl_b on, the size of two lists. The replay leaves the ring as it
    // is, since it goes on from the list where the last play ended.
    std::vector<uint8_t> lists = bytes_at(music_pcl_b.address(), 2 * 28);
    // Piece 17 shares channel 17 % 8 = 1 with piece 9, so the channel mask and the channel table
    // of the first start still fit. The seek alone changes, to 2 * 9000 + 1 = 18001.
    current_music = 17;   // channel 1 of the third group
    LibCall c = call(restart_music_at, {});
    expect_kept(c);
    EXPECT_EQ(guest_read16(pcb + pcb_stat), 0u);
    EXPECT_EQ(guest_read16(pcb + pcb_sig), 305u);
    EXPECT_EQ(guest_read32(pcb + pcb_rec), 1u);
    EXPECT_EQ(guest_read32(pcb + pcb_chan), 2u) << "the rest stays";
    EXPECT_EQ(guest_read32(pcl_error_record.address()), 27u);
    EXPECT_EQ(guest_read32(pcl_error_record.address() + 30), 27u);
    EXPECT_EQ(uint32_t(play_done), 0u);
    EXPECT_EQ(uint32_t(music_half), 1u);
    EXPECT_EQ(bytes_at(music_pcl_b.address(), 2 * 28), lists);
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].entry, init_error_buffer_at);
    EXPECT_EQ(calls[1].entry, init_error_buffer_at);
    EXPECT_EQ(calls[2].entry, lib_lseek_at);
    EXPECT_EQ(calls[2].args[1], 18001u * 2048);
    EXPECT_EQ(calls[3].entry, ss_play_at);
    EXPECT_EQ(calls[3].args[1], pcb);
}

// The piece's last sector comes with its end: while it waits for its output
// the replay waits, so that the first sector does not take the list of the
// sound map that plays; play_done stays set for the caller's next pass.
TEST_F(Music, RestartMusicWaitsWhileASectorAwaitsItsOutput) {
    struct Case {
        const char* what;
        bool streaming;
        uint32_t half;     // music_half: the list filled last
        int32_t last;      // music_last_half: the sound map output last
        bool replays;
    };
    // A 306 switches music_half after its list is filled, so with music_half 0 the newest sector
    // is in map 1, and with 1 it is in map 0. If that map is not the one in music_last_half, the
    // sector still waits. Thus 0 and 0 wait for map 1, while 0 and 1 mean that map 1 has gone out.
    // Without streaming no output will come, so the replay does not wait.
    const Case cases[] = {
        {"the last sector waits in sound map 1", true, 0, 0, false},
        {"the last sector waits in sound map 0", true, 1, 1, false},
        {"no output yet after the start", true, 1, -1, false},
        {"the last sector has gone out", true, 0, 1, true},
        {"an output found no new sector", true, 1, 0, true},
        {"not streaming", false, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new start for each case, since a replay in the case before has changed the play
        // structure and play_done.
        call(start_music_at, {9});
        if (!k.streaming) audio_flags_low = uint8_t(audio_flags_low & ~music_streaming);
        music_half = uint16_t(k.half);
        music_last_half = k.last;
        play_done = 1;
        // A value that the replay overwrites with 0, so it shows whether the structure was
        // touched.
        guest_write16(music_pcb.address() + pcb_stat, 0x0101);
        guest_write32(call_log_at, 0);
        LibCall c = call(restart_music_at, {});
        expect_kept(c);
        EXPECT_EQ(uint32_t(play_done), k.replays ? 0u : 1u);
        EXPECT_EQ(guest_read16(music_pcb.address() + pcb_stat), k.replays ? 0u : 0x0101u);
        EXPECT_EQ(calls_of(ss_play_at).size(), k.replays ? 1u : 0u);
        // A replay makes four calls: two error records, the seek and the play. A replay that waits
        // makes none and leaves play_done at 1, so calling again later has the same request to act
        // on.
        EXPECT_EQ(logged_calls().size(), k.replays ? 4u : 0u);
        EXPECT_EQ(music_last_half, k.last);
        if (!k.replays) {
            EXPECT_EQ(uint32_t(music_half), k.half) << "the ring as it stood";
        }
    }
}

TEST_F(Music, StopMusicFadesOver32FieldsThenStopsTheOutputs) {
    // Not streaming: nothing, not even a fade.
    LibCall c = call(stop_music_at, {});
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_TRUE(changed_outside(c).empty());

    streaming();
    // 0xC0 stands for flag bits that are not the stop's business: they must survive while the
    // waiting and mixed bits go.
    for (uint32_t e = 0; e < 6; e++) guest_write8(record(e) + effect_flags, uint8_t(0xC0 | effect_waiting | effect_mixed));
    current_effect = record(2);
    effect_queue = record(4);
    // An output has to be running for the abort to have something to stop.
    call(sm_out_at, {smap_path, smap_id[0], smap_status.address()});
    ASSERT_TRUE(audio.current.active);
    guest_write32(call_log_at, 0);
    // A level in the middle of the range. The first wait still sees it, which shows that the fade
    // begins from 0 and not from the current level.
    attenuation_level = 77;
    c = call(stop_music_at, {});
    expect_kept(c);
    std::vector<LoggedCall> waits = calls_of(wait_for_line_event_at);
    ASSERT_EQ(waits.size(), 32u);
    // The log holds the level and the output attenuation at each wait. Wait 0 sees the old 77,
    // wait 1 sees 0, and wait 31 sees level 240 with attenuation 240 / 10 = 24. After the last
    // wait both end at 255, which is not a step of the ramp.
    for (uint32_t k = 0; k < 32; k++) {
        // Each field's wait comes before that field's step.
        EXPECT_EQ(waits[k].args[0], k == 0 ? 77u : 8 * (k - 1)) << k;
        EXPECT_EQ(waits[k].args[1], k == 0 ? 0u : 8 * (k - 1) / 10) << k;
    }
    EXPECT_EQ(uint32_t(attenuation_level), 255u);
    EXPECT_EQ(audio.audio_attenuation[0], 255);
    EXPECT_FALSE(audio.current.active) << "the output stopped";
    std::vector<LoggedCall> aborts = calls_of(ss_abort_at);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].args[0], uint32_t(smap_path));
    EXPECT_FALSE(audio_flags_low & music_streaming);
    for (uint32_t e = 0; e < 6; e++) EXPECT_EQ(flags_of(e), 0xC0) << e;
    EXPECT_EQ(uint32_t(current_effect), record(2)) << "left for start_music";
    EXPECT_EQ(uint32_t(effect_queue), record(4));
    EXPECT_EQ(process_table[0].signal_mask, 0);
}

// Puts the stream where it stands when the first sector has come: map 0 is filled (music_half has
// moved to 1) and nothing has been output. The tests then call the signal routines directly,
// without a start.
class MusicSignals : public Music {
  protected:
    void SetUp() override {
        Music::SetUp();
        streaming();
        music_half = 1;
        music_last_half = -1;
        music_flowing = 1;
        play_done = 0;
    }
};

TEST_F(MusicSignals, TheEndOfAPieceAndEachSectorMoveTheRing) {
    // 305 marks the end of the piece and stops the flow. D0 = 1 tells the caller that the signal
    // was one of the music's own.
    LibCall c = call(ac_signal_process_at, {305});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(music_flowing), 0u);
    expect_kept(c);

    struct Case {
        uint16_t half;
        uint8_t ctrl;
        uint32_t done;
    };
    // The top bit of the filled list's control byte decides whether the sector also ends the
    // piece: 0x01 does not, 0x81 and 0xFF do. In either case the ring moves on and the list is
    // made ready again.
    const Case cases[] = {{0, 0x01, 0}, {1, 0x01, 0}, {0, 0x81, 1}, {1, 0xFF, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.half) + " " + std::to_string(k.ctrl));
        music_half = k.half;
        music_flowing = 0;
        play_done = 0;
        uint32_t filled = k.half == 0 ? music_pcl_a.address() : music_pcl_b.address();
        uint32_t other = k.half == 0 ? music_pcl_b.address() : music_pcl_a.address();
        // Both lists are filled with the same byte, so a write to the list that is not the current
        // one shows up.
        guest_fill(music_pcl_a.address(), 0x55, 28);
        guest_fill(music_pcl_b.address(), 0x55, 28);
        guest_write8(filled, k.ctrl);
        c = call(ac_signal_process_at, {306});
        EXPECT_EQ(D0, 1u);
        EXPECT_EQ(guest_read8(filled + pcl_ctrl), 0u);
        EXPECT_EQ(guest_read32(filled + pcl_cnt), 0u);
        EXPECT_EQ(guest_read8(filled + 1), 0x55u);
        EXPECT_EQ(bytes_at(other, 28), std::vector<uint8_t>(28, 0x55));
        EXPECT_EQ(uint32_t(music_half), k.half == 0 ? 1u : 0u);
        EXPECT_EQ(uint32_t(music_flowing), 1u);
        EXPECT_EQ(uint32_t(play_done), k.done);
        expect_kept(c);
    }
}

TEST_F(MusicSignals, TheModulesTableChoosesTheBlocks) {
    // The two offsets exchanged: 305 now moves the ring, 306 ends the piece.
    guest_write16(ac_signal_table_at, uint16_t(ac_music_buffer_offset));
    guest_write16(ac_signal_table_at + 2, uint16_t(ac_music_end_offset));
    music_half = 0;
    call(ac_signal_process_at, {305});
    EXPECT_EQ(uint32_t(music_half), 1u);
    EXPECT_EQ(uint32_t(play_done), 0u);
    call(ac_signal_process_at, {306});
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(music_half), 1u);
}

TEST_F(MusicSignals, OtherSignalsGoToAcProcessWhichActsOnlyOn307WhileStreaming) {
    guest_write16(ac_signal_table_at, uint16_t(ac_music_end_offset));
    guest_write16(ac_signal_table_at + 2, uint16_t(ac_music_buffer_offset));
    // 304 and 308 are the neighbours of the signals in use; 500 and 0xFFFFFFFF are far outside the
    // two table entries and must not be used to index it.
    for (uint32_t signal : {304u, 308u, 0xFFFFFFFFu, 500u}) {
        SCOPED_TRACE(signal);
        LibCall c = call(ac_signal_process_at, {signal});
        EXPECT_EQ(D0, 0u);
        EXPECT_FALSE(audio.current.active);
        EXPECT_TRUE(changed_outside(c).empty());
    }
    audio_flags_low = uint8_t(audio_flags_low & ~music_streaming);
    LibCall c = call(ac_signal_process_at, {307});
    EXPECT_EQ(D0, 0u);
    EXPECT_FALSE(audio.current.active);
    EXPECT_TRUE(changed_outside(c).empty());
    // ac_process compares with sig_audio_out, not with 307 itself.
    streaming();
    // With another number in sig_audio_out, 307 does nothing and 309 starts the output.
    sig_audio_out = 309;
    c = call(ac_process_at, {307});
    EXPECT_EQ(D0, 0u);
    EXPECT_TRUE(changed_outside(c).empty());
    c = call(ac_process_at, {309});
    EXPECT_TRUE(audio.current.active);
}

TEST_F(MusicSignals, OutputsWithoutANewSectorAreSilentAndEndThePieceOnce) {
    fill(smap_data[0], 2304, 3);
    fill(smap_data[1], 2304, 4);
    std::vector<uint8_t> map0 = bytes_at(smap_data[0], 2304), map1 = bytes_at(smap_data[1], 2304);
    // music_half is 1 and music_last_half is -1, so map 0 holds a sector that has not been output.
    // It goes out unchanged, and its status block asks for the next 307.
    LibCall c = call(ac_process_at, {307});
    EXPECT_EQ(D0, 0u);
    expect_kept(c);
    EXPECT_EQ(music_last_half, 0);
    EXPECT_EQ(bytes_at(smap_data[0], 2304), map0) << "a sector came: output as it is";
    EXPECT_EQ(audio.current.id, int32_t(uint32_t(smap_id[0])));
    EXPECT_EQ(audio.current.status_block, smap_status.address());
    EXPECT_EQ(guest_read16(smap_status.address() + 2), 307u);
    EXPECT_EQ(uint32_t(play_done), 0u);

    // Map 0 has gone out and no 306 has come since, so this output has no new sector. The map is
    // cleared, since playing it again would repeat the old sound, and the end of the piece is
    // reported.
    call(ac_process_at, {307});
    EXPECT_EQ(bytes_at(smap_data[0], 2304), std::vector<uint8_t>(2304, 0));
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(music_flowing), 0u);
    EXPECT_EQ(audio.queued.id, int32_t(uint32_t(smap_id[0]))) << "the same map again";

    // Clearing play_done by hand shows that the report is not repeated: music_flowing is 0 by now,
    // and it takes another sector to set it.
    play_done = 0;
    call(ac_process_at, {307});
    EXPECT_EQ(uint32_t(play_done), 0u) << "a third such output sets nothing more";
    EXPECT_EQ(bytes_at(smap_data[1], 2304), map1);

    // A sector into the other map: it is output next.
    music_half = 0;
    call(ac_process_at, {307});
    EXPECT_EQ(music_last_half, 1);
    EXPECT_EQ(audio.queued.id, int32_t(uint32_t(smap_id[1])));
    EXPECT_EQ(bytes_at(smap_data[1], 2304), map1);
}

TEST_F(MusicSignals, EachEffectIsMixedBlockByBlockAndTheNextStartsWhereItEnds) {
    // Effect 2 (three blocks) waits; effect 4 is queued during its second block.
    for (uint32_t e : {2u, 4u}) fill(guest_read32(record(e) + effect_data), 4 * 2304, 10 + e);
    effect_queue = record(2);
    guest_write8(record(2) + effect_flags, effect_waiting);
    struct Output {
        uint32_t half;        // the sound map output
        int32_t effect;       // the effect mixed in, -1 none
        uint32_t block;
    };
    // Effect 2 takes outputs 0 to 2 and effect 4 outputs 3 to 6, with no silent output between
    // them. The blocks of an effect go into alternating maps, because the map follows the music
    // and not the effect. Output 7 finds the queue empty.
    const Output outputs[] = {{0, 2, 0}, {1, 2, 1}, {0, 2, 2}, {1, 4, 0}, {0, 4, 1}, {1, 4, 2}, {0, 4, 3}, {1, -1, 0}};
    for (size_t i = 0; i < std::size(outputs); i++) {
        const Output& o = outputs[i];
        SCOPED_TRACE(i);
        // A music sector in the map about to be output.
        music_half = o.half == 0 ? 1 : 0;
        fill(smap_data[o.half], 2304, 100 + uint32_t(i));
        // Taken before the call, because the mixing writes into the sound map itself.
        std::vector<uint8_t> music = bytes_at(smap_data[o.half], 2304);
        if (i == 1) {
            effect_queue = record(4);
            guest_write8(record(4) + effect_flags, effect_waiting);
            // A stale link in the effect that is playing. It must be cleared when the effect ends,
            // and the next effect must come from effect_queue and not from here.
            guest_write32(record(2) + effect_next, 0xDEADBEEFu);
        }
        LibCall c = call(ac_process_at, {307});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        std::vector<uint8_t> expected = music;
        if (o.effect >= 0) {
            uint32_t data = guest_read32(record(uint32_t(o.effect)) + effect_data) + 2304 * o.block;
            expected = mixed(music, bytes_at(data, 2304));
            EXPECT_EQ(uint32_t(current_effect), record(uint32_t(o.effect)));
            EXPECT_EQ(uint32_t(effect_block), o.block);
            // The waiting bit is gone and the mixed bit set from the first block on.
            EXPECT_EQ(flags_of(uint32_t(o.effect)), effect_mixed);
        } else {
            EXPECT_EQ(uint32_t(current_effect), 0u);
        }
        EXPECT_EQ(bytes_at(smap_data[o.half], 2304), expected);
        EXPECT_EQ(music_last_half, int32_t(o.half));
    }
    // Each effect, over, has its flags cleared and its next set to 0.
    EXPECT_EQ(flags_of(2), 0u);
    EXPECT_EQ(guest_read32(record(2) + effect_next), 0u);
    EXPECT_EQ(flags_of(4), 0u);
    EXPECT_EQ(uint32_t(effect_queue), 0u);
}

TEST_F(MusicSignals, AnEffectLongerThanSevenBlocksEndsAfterItsSeventh) {
    // A length of nine blocks with data for all nine, so the stop after seven comes from the limit
    // and not from the end of the data.
    guest_write32(record(0) + effect_length, 9);
    guest_write32(record(0) + effect_data, 0x0E0000);
    fill(0x0E0000, 9 * 2304, 7);
    effect_queue = record(0);
    for (uint32_t i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        uint32_t half = i % 2;
        music_half = half == 0 ? 1 : 0;
        // An empty map makes the result show the effect alone: its odd parameter bytes and its
        // data bytes, with 0 elsewhere.
        guest_fill(smap_data[half], 0, 2304);
        call(ac_process_at, {307});
        if (i < 7) {
            EXPECT_EQ(bytes_at(smap_data[half], 2304), mixed(std::vector<uint8_t>(2304, 0), bytes_at(0x0E0000 + 2304 * i, 2304)));
            EXPECT_EQ(uint32_t(current_effect), record(0));
        } else {
            // The eighth output, i = 7, finds the effect over: it is released before anything of
            // block 7 gets into the map.
            EXPECT_EQ(bytes_at(smap_data[half], 2304), std::vector<uint8_t>(2304, 0)) << "block 7 is not mixed";
            EXPECT_EQ(uint32_t(current_effect), 0u);
            EXPECT_EQ(flags_of(0), 0u);
        }
    }
}

TEST_F(MusicSignals, AFailedOutputEndsTheStreaming) {
    smap_id[0] = 40;   // no such sound map
    LibCall c = call(ac_process_at, {307});
    // The error of the failed output is passed on in D0. The streaming flag is cleared as well, so
    // the next 307 is ignored and returns 0 instead of failing again.
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_FALSE(audio_flags_low & music_streaming);
    expect_kept(c);
    c = call(ac_process_at, {307});
    EXPECT_EQ(D0, 0u) << "no output any more";
}

TEST_F(MusicSignals, MixingChangesOnlyTheEighteenGroupsAndD0D1) {
    const uint32_t dst = 0x0E0000, src = 0x0E2000;
    // The 16 bytes past the 18 groups of 128 (2304 bytes) differ between the two areas, so a mix
    // that ran one step too far would change them.
    fill(dst, 2304 + 16, 21);
    fill(src, 2304 + 16, 22);
    std::vector<uint8_t> music = bytes_at(dst, 2304), effect = bytes_at(src, 2304);
    std::vector<uint8_t> after_dst = bytes_at(dst + 2304, 16);
    LibCall c = call(mix_sound_groups_at, {dst, src});
    EXPECT_EQ(bytes_at(dst, 2304), mixed(music, effect));
    EXPECT_EQ(bytes_at(dst + 2304, 16), after_dst);
    EXPECT_EQ(bytes_at(src, 2304), effect);
    // Callers may lose D0 and D1 but rely on all the other registers, the stack pointer included.
    for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
    for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
    EXPECT_EQ(A7, c.caller_sp);
    EXPECT_TRUE(changed_outside(c, {{dst, dst + 2304}}).empty());
}

// Inside the signal handler, signals that arrive are held: an output with an
// effect's mixing ends the same with a signal arriving at every yield.
TEST_F(MusicSignals, TheSignalSideEndsAlikeWithSignalsArrivingAtEveryYield) {
    fill(guest_read32(record(3) + effect_data), 2 * 2304, 5);
    effect_queue = record(3);
    fill(smap_data[0], 2304, 6);
    int64_t yields = call_with_signals_held(ac_signal_process_at, {307}, 306);
    // The lower bound makes sure that signals really arrived in the middle of the work; with no
    // yields the comparison would prove nothing.
    EXPECT_GT(yields, 500);
    EXPECT_EQ(uint32_t(current_effect), record(3));
    EXPECT_EQ(music_last_half, 0);
    yields = call_with_signals_held(mix_sound_groups_at, {smap_data[1], smap_data[0]}, 307);
    EXPECT_GT(yields, 500);
    // This path does not yield, so the ring moves in one piece. music_half goes from 1 to 0 by
    // this one 306.
    yields = call_with_signals_held(ac_signal_process_at, {306}, 305);
    EXPECT_EQ(yields, 0);
    EXPECT_EQ(uint32_t(music_half), 0u);
}

// Through the game's signal handler: the start of a piece waits, yielding,
// for the first sector's 306; its own 307 then starts the outputs with sound
// map 0, and each finished output's 307 brings the next.
TEST_F(Music, TheSignalHandlerDrivesTheRingFromTheFirstSector) {
    // lib_send_at is not in this list: the start's 307 has to reach the signal handler for the
    // outputs to begin.
    install_doubles({{abort_rtrs_at, recording_double},
                     {init_error_buffer_at, init_error_buffer_double},
                     {lib_lseek_at, recording_double},
                     {ss_play_at, ss_play_double},
                     {wait_for_line_event_at, field_wait_double}});
    install_signal_handler();
    guest_write16(ac_signal_table_at, uint16_t(ac_music_end_offset));
    guest_write16(ac_signal_table_at + 2, uint16_t(ac_music_buffer_offset));
    // This play brings no sector by itself, so the wait can end only through the 306 queued below.
    guest_write32(ss_play_mode_at, play_silent);
    fill(smap_data[0], 2304, 9);
    // Static because the yield service is a plain function pointer, so its lambda cannot capture a
    // local; the count is set to 0 separately for each run.
    static int yields;
    yields = 0;
    void (*saved)() = yield_service;
    yield_service = [] {
        // The 306 is held back until the third yield, which shows that the start keeps waiting
        // through the first two.
        if (++yields == 3) queue_signal(1, 306);
        deliver_signal();
    };
    // The lowest possible deadline has always passed, so the guest code yields at every chance.
    // The highest one, set after the run, turns that off again.
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    const uint32_t sp = A7;
    // The piece goes on the guest stack as the argument; the caller takes its four bytes off
    // afterwards, and the stack pointer must then be where it began.
    push32(9);
    run_guest(start_music_at);
    A7 += 4;
    yield_service = saved;
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(A7, sp);
    EXPECT_GE(yields, 3);
    EXPECT_EQ(uint32_t(music_half), 1u);
    EXPECT_EQ(uint32_t(music_flowing), 0u) << "the 306 set it; start_music clears it before its 307";
    EXPECT_EQ(music_last_half, 0);
    EXPECT_TRUE(audio.current.active);
    EXPECT_EQ(audio.current.id, int32_t(uint32_t(smap_id[0])));
    // The pattern written before the start is gone: the first output plays the silenced sector.
    EXPECT_EQ(bytes_at(smap_data[0], 2304), std::vector<uint8_t>(2304, 0));
    // Each context that the handler saved for a signal has been left again.
    EXPECT_EQ(process_table[0].context_depth, 0);
}

}  // namespace
