// The real-time play block: its carving by init_rtr, the fillers of the play
// control block and lists, the CIL clears, the lists' error records, the stop
// of any play and where the records of the real-time files lie.
#include <gtest/gtest.h>

#include "game/stream/play_structures.h"
#include "tests/game/stream/stream_support.h"

namespace {

// Calls the routines that lay out and fill the play structures, then compares guest memory byte by
// byte with the expected contents. The fixture paints the block, a margin around it and the
// pointer globals with 0xEE, so a byte that a routine skips stays recognisable. The filler and
// clear tests run init_rtr first, because until then the pointer globals hold only those marks.
// The calls under test are also checked for their count and for writes outside the range they own.
// The last test needs no fixture, as it only compares sector and channel numbers.
constexpr uint32_t block = 0x1E0000;

class PlayStructures : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // init_rtr carves whatever block this global names, so it must be set before any test
        // calls the routine.
        rtr_block = block;
        // Marks in the block and around it, and in the pointer globals.
        for (uint32_t a = block - 16; a < block + rtr_block_size + 16; a++) write8(a, 0xEE);
        for (uint32_t a = play_pcl0.address(); a < play_pcb.address() + 4; a++) write8(a, 0xEE);
        // The call log starts empty, so a test that reads logged_calls sees only its own calls.
        write32(call_log_at, 0);
    }
};

TEST_F(PlayStructures, InitRtrCarvesTheBlockAndEmptiesEveryList) {
    LibCall c = call(init_rtr_at, {});
    struct Pointer {
        uint32_t value, offset;
    };
    // Each offset is the previous one plus the size of the structure before it: 26 bytes of
    // control block, then CILs of 128, 64 and 128 bytes, then lists of 28 bytes each. The last
    // list starts at 346 + 5 x 28 = 486 and ends at 514.
    const Pointer pointers[] = {{play_pcb, 0},      {video_cil, 26},   {audio_cil, 154},  {data_cil, 218},
                                {play_pcl0, 346},   {play_pcl1, 374},  {play_pcl2, 402},  {play_pcl3, 430},
                                {play_pcl4, 458},   {play_pcl5, 486}};
    for (const Pointer& p : pointers) EXPECT_EQ(p.value, block + p.offset) << p.offset;
    // The play control block: signal 501, nothing selected, the three CILs.
    EXPECT_EQ(read16(block + pcb_stat), 0u);
    EXPECT_EQ(read16(block + pcb_sig), 501u);
    EXPECT_EQ(read32(block + pcb_rec), 0u);
    EXPECT_EQ(read32(block + pcb_chan), 0u);
    EXPECT_EQ(read16(block + pcb_achan), 0u);
    EXPECT_EQ(read32(block + pcb_video_cil), block + 26);
    EXPECT_EQ(read32(block + pcb_audio_cil), block + 154);
    EXPECT_EQ(read32(block + pcb_data_cil), block + 218);
    // One sweep covers the three CILs, since they lie back to back from 26 to 346.
    for (uint32_t a = block + 26; a < block + 346; a++) EXPECT_EQ(read8(a), 0u) << std::hex << a;
    // Every list zero but for the bytes set_pcl never writes.
    for (uint32_t n = 0; n < 6; n++) {
        uint32_t pcl = block + 346 + 28 * n;
        for (uint32_t i = 0; i < 28; i++) {
            // Bytes 1, 22 and 23 of a list keep the paint, so code that reads them after init_rtr
            // gets whatever the block held before.
            bool untouched = i == 1 || i == 22 || i == 23;
            EXPECT_EQ(read8(pcl + i), untouched ? 0xEEu : 0u) << "list " << n << " byte " << i;
        }
    }
    // The bytes just before and just after the block must keep their marks, which catches a clear
    // that runs one step too far.
    EXPECT_EQ(read8(block - 1), 0xEEu);
    EXPECT_EQ(read8(block + rtr_block_size), 0xEEu);
    // 24 + 32 x 9 + 1 + 16 x 6 + 9 + 2 + 6 x 18 + 2, and set_pcb's 10 and set_pcl's 11 each.
    EXPECT_EQ(c.counts, 24 + 32 * 9 + 1 + 16 * 6 + 9 + 2 + 6 * 18 + 2 + 10 + 6 * 11);
    EXPECT_GT(c.yields, 0);
    expect_kept(c);
    // Only the block is listed although init_rtr also sets the pointer globals: this form of the
    // check lets those change.
    EXPECT_TRUE(changed_outside_data(c, {{block, block + rtr_block_size}}).empty());
}

TEST_F(PlayStructures, FillersStoreTheirArgumentsInTheirFieldsAndNothingElse) {
    call(init_rtr_at, {});
    // Painting again after init_rtr removes its zeros, so a zero found below was written by the
    // filler itself.
    for (uint32_t a = block; a < block + rtr_block_size; a++) write8(a, 0xEE);
    // Arguments wider than their field lose their upper part: 0x12345678 is stored as the word 56
    // 78, 0xABCD01F5 as 01 F5 and 0x10004 as 00 04. The upper halves are set on purpose to show
    // this.
    LibCall b = call(set_pcb_at, {0x12345678, 0xABCD01F5, 7, 0x80000003, 0x10004, 0x111111, 0x222222, 0x333333});
    // The length is passed explicitly because the expected bytes contain zeros, which would
    // otherwise end the string early.
    EXPECT_EQ(get(block, 26), std::string("\x56\x78\x01\xF5\x00\x00\x00\x07\x80\x00\x00\x03\x00\x04"
                                          "\x00\x11\x11\x11\x00\x22\x22\x22\x00\x33\x33\x33",
                                          26));
    EXPECT_EQ(read8(block + 26), 0xEEu);
    EXPECT_EQ(b.counts, 10);
    expect_kept(b);
    EXPECT_TRUE(changed_outside_data(b, {{block, block + 26}}).empty());

    const uint32_t pcl = block + 374;
    // The byte fields keep only the low eight bits, so 0x181 becomes 81, and the word field turns
    // 0x101F7 into 01 F7. The value 255 fills a whole long, 00 00 00 FF.
    LibCall l = call(set_pcl_at, {pcl, 0x181, 0x202, 0x303, 0x101F7, 0x444444, 0x555555, 255, 0x666666, 0x777});
    EXPECT_EQ(get(pcl, 28), std::string("\x81\xEE\x02\x03\x01\xF7\x00\x44\x44\x44\x00\x55\x55\x55\x00\x00\x00\xFF"
                                        "\x00\x66\x66\x66\xEE\xEE\x00\x00\x07\x77",
                                        28));
    EXPECT_EQ(l.counts, 11);
    expect_kept(l);
    EXPECT_TRUE(changed_outside_data(l, {{pcl, pcl + 28}}).empty());

    // reset_pcl rewrites just three fields: the byte at 0, the long at 10 and the long at 24. The
    // rest must still hold what set_pcl stored above, so a list has to be filled once before it
    // can be reset.
    LibCall r = call(reset_pcl_at, {pcl, 0, 0x888888, 0});
    EXPECT_EQ(get(pcl, 28), std::string("\x00\xEE\x02\x03\x01\xF7\x00\x44\x44\x44\x00\x88\x88\x88\x00\x00\x00\xFF"
                                        "\x00\x66\x66\x66\xEE\xEE\x00\x00\x00\x00",
                                        28));
    EXPECT_EQ(r.counts, 5);
    expect_kept(r);
    EXPECT_TRUE(changed_outside_data(r, {{pcl, pcl + 28}}).empty());
}

TEST_F(PlayStructures, TheCilClearsEmptyTheirOwnListOnly) {
    call(init_rtr_at, {});
    // A nonzero fill is needed here, as init_rtr has already zeroed the CILs and a clear that did
    // nothing would pass.
    for (uint32_t a = block + 26; a < block + 346; a++) write8(a, 0x5A);
    LibCall d = call(zero_data_cil_at, {});
    for (uint32_t a = block + 218; a < block + 346; a++) ASSERT_EQ(read8(a), 0u) << std::hex << a;
    // Byte 217 is the last one of the audio CIL, directly below the data CIL.
    EXPECT_EQ(read8(block + 217), 0x5Au);
    EXPECT_EQ(d.counts, 1 + 32 * 7 + 1);
    expect_kept(d);
    EXPECT_TRUE(changed_outside_data(d, {{block + 218, block + 346}}).empty());

    LibCall v = call(zero_video_cil_at, {});
    for (uint32_t a = block + 26; a < block + 154; a++) ASSERT_EQ(read8(a), 0u) << std::hex << a;
    for (uint32_t a = block + 154; a < block + 218; a++) ASSERT_EQ(read8(a), 0x5Au) << "the audio CIL stays";
    EXPECT_EQ(v.counts, 1 + 32 * 7 + 1);
    expect_kept(v);
    EXPECT_TRUE(changed_outside_data(v, {{block + 26, block + 154}}).empty());
}

TEST_F(PlayStructures, InitErrorBufferWritesItsFiveFieldsAndGivesTheRecord) {
    const uint32_t records = pcl_error_record.address();
    struct Case {
        uint32_t n;
        uint32_t record;
    };
    // 30 x 1,093 = 32,790: its low word is negative.
    const Case cases[] = {{0, records}, {1, records + 30}, {2, records + 60}, {1093, records + 32790 - 65536}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        for (uint32_t i = 0; i < 30; i++) write8(k.record + i, 0xEE);
        LibCall c = call(init_error_buffer_at, {k.n});
        EXPECT_EQ(D0, k.record);
        // The expected record starts as paint and receives only the written bytes: 0 to 4, 6 to 9
        // and 26. Byte 5 and the others stay as they were.
        std::string e(30, '\xEE');
        e.replace(0, 5, std::string("\0\0\0\x1B\0", 5));
        e.replace(6, 4, std::string(4, '\0'));
        e[26] = 0;
        EXPECT_EQ(get(k.record, 30), e);
        EXPECT_EQ(c.counts, 10);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{k.record, k.record + 30}}).empty());
    }
}

TEST_F(PlayStructures, AbortRtrsStopsThePlayOfEachFileInTurn) {
    install_doubles({{ss_play_at, scripted_ss_play}, {ss_abort_at, scripted_ss_abort}});
    // Three different path numbers let the log show which file was stopped and in what order.
    music_path = 11;
    rtr_data_path = 12;
    rtr_picture_path = 13;
    // Nonzero beforehand, so the zero expected after the call proves a change.
    write32(play_state_at + 8, 1);
    LibCall c = call(abort_rtrs_at, {});
    std::vector<LoggedCall> calls = logged_calls();
    // An assertion rather than an expectation, because the loop below indexes three entries.
    ASSERT_EQ(calls.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(calls[i].entry, ss_abort_at);
        EXPECT_EQ(calls[i].args[0], 11 + i);
    }
    EXPECT_EQ(read32(play_state_at + 8), 0u);
    EXPECT_EQ(c.counts, 10);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c, {{play_state_at, play_state_end}}).empty());
}

TEST(RealTimeFiles, FirstSectorsOfTheRecords) {
    struct Case {
        const char* what;
        uint32_t sector, expected;
    };
    // The cases sit on both sides of each step. Voice-over 15 is 13,710 + 15, while 16 jumps to
    // 14,251. Music fits eight pieces to 9,000 sectors: 71 = 8 x 8 + 7 gives 72,000 + 7. Picture
    // slots count from 1, 1,500 sectors apart: slot 53 gives 52 x 1,500 = 78,000.
    const Case cases[] = {
        {"voice-over 0", voice_over_sector(0), 13710},       {"voice-over 15", voice_over_sector(15), 13725},
        {"voice-over 16", voice_over_sector(16), 14251},     {"voice-over 17", voice_over_sector(17), 14252},
        {"music piece 0", music_piece_sector(0), 0},         {"music piece 9", music_piece_sector(9), 9001},
        {"music piece 71", music_piece_sector(71), 72007},   {"animation 1", picture_slot_sector(1), 0},
        {"animation 53", picture_slot_sector(53), 78000},    {"notice 61", picture_slot_sector(61), 90000},
        {"playfield 0", playfield_sector(0), 201},           {"playfield 3", playfield_sector(3), 777},
        {"world map", world_record_sector, 0},               {"resident data", resident_record_sector, 174},
        {"sound effects", effects_record_sector, 14678},     {"overworld music", overworld_music_sector, 81000},
    };
    for (const Case& k : cases) EXPECT_EQ(k.sector, k.expected) << k.what;
    EXPECT_EQ(voice_over_channel(15), 15u);
    // The channel starts again at 0 exactly where the sector jumps.
    EXPECT_EQ(voice_over_channel(16), 0u);
    EXPECT_EQ(music_piece_channel(9), 1u);
}

}  // namespace
