// The record loaders and play_error, with the player served by the scripted
// play of stream_support.h: what each loader asks of the play, what lands in
// its buffers and the tables it builds from them, the reopen cycle, the
// give-up with and without a game, the two phases of a playfield record, and
// the waits when the sectors come only at yields.
#include <gtest/gtest.h>

#include <limits>

#include "game/stream/loaders.h"
#include "tests/game/stream/stream_support.h"
#include "tests/support/fatal_capture.h"

namespace {

// Short names for the submode bits, so that a scripted sector reads as channel, submode bits and a
// number that sets its contents apart; bits combine with |, as in video | eor for the sector that
// closes a record.
constexpr uint8_t data = submode_data, video = submode_video, eor = submode_eor, trigger = submode_trigger,
                  eof = submode_eof;

// The index is a byte offset into the sectors laid end to end, so a long may come from any sector
// of the list. Each shifted byte is widened to 32 bits first, because a byte of 0x80 or more
// shifted by 24 would not fit a signed int. Bytes 12 34 56 78 give 0x12345678.
uint32_t be32_at(const std::vector<ScriptSector>& stream, uint32_t i) {
    return uint32_t(stream_byte(stream, i)) << 24 | uint32_t(stream_byte(stream, i + 1)) << 16 |
           uint32_t(stream_byte(stream, i + 2)) << 8 | stream_byte(stream, i + 3);
}
// Same byte order as be32_at, but within a single sector. The shift is done in int and cut back to
// 16 bits.
uint16_t be16_at(const ScriptSector& s, uint32_t i) { return uint16_t(script_byte(s, i) << 8 | script_byte(s, i + 1)); }

// The guest bytes from `at` equal what the sectors put there, `count` bytes.
void expect_stream(uint32_t at, const std::vector<ScriptSector>& stream, uint32_t count, const char* what) {
    // Stops at the first difference, so a buffer that is wrong throughout gives one failure with
    // the offset where it begins, not one for each of its thousands of bytes.
    for (uint32_t i = 0; i < count; i++)
        if (guest_read8(at + i) != stream_byte(stream, i)) {
            ADD_FAILURE() << what << ": byte " << i;
            return;
        }
}

// The tests lay down a recognisable pattern with this before a load. A byte that still holds the
// pattern afterwards was not written, and a zero found in its place must have come from the
// loader.
void fill(uint32_t at, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; i++) guest_write8(at + i, value);
}

// The three fields of a play control list that the playfield tests look at to tell whether phase
// two gave the list a new buffer, switched it off or left it alone.
struct ListState {
    uint32_t buf, cnt;
    uint8_t ctrl;
};
ListState list_state(uint32_t pcl) {
    return {guest_read32(pcl + pcl_buf), guest_read32(pcl + pcl_cnt), guest_read8(pcl + pcl_ctrl)};
}

// Checks the fields that must still hold their set-up values once the play is over. The byte count
// and control byte are left out because they depend on the sectors that came; tests that care
// about them read them separately.
void expect_list_set_up(uint32_t pcl, uint32_t buffer) {
    EXPECT_EQ(read16(pcl + pcl_sig), list_full_signal);
    EXPECT_EQ(read32(pcl + pcl_nxt), 0u);
    EXPECT_EQ(read32(pcl + pcl_buf), buffer);
    EXPECT_EQ(read32(pcl + pcl_sz), loader_list_sectors);
    EXPECT_EQ(read32(pcl + pcl_error), 0u);
}

// Base of the loader tests. It turns the call log into lists of entry addresses, so that a whole
// load can be compared with a sequence built from attempts, reopens and the calls that follow.
class Loaders : public StreamTest {
  protected:
    std::vector<uint32_t> call_entries() { return entries_of(logged_calls()); }
    // One attempt at a play: three aborts, a seek and the start of the play. The tests index the
    // log by this shape: in the first attempt the seek is call 3 and the play is call 4, and a
    // reopen straight after it takes calls 5 and 6.
    static std::vector<uint32_t> attempt_calls() { return {ss_abort_at, ss_abort_at, ss_abort_at, lib_lseek_at, ss_play_at}; }
    static std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

// ---- load_world ----------------------------------------------------------------

const std::vector<ScriptSector> world_ok = {{0, data, 11}, {0, video, 12}, {1, video, 13}, {1, video | eor, 14}};
// The last sector carries the end of file but no end of record, so the play finishes with its
// record still owed, which the loader must treat as a failure. The first sector still reaches
// record_buf, and the give-up test finds its palette there.
const std::vector<ScriptSector> world_cut = {{0, data, 21}, {0, data | eof, 22}};   // ends without its record

TEST_F(Loaders, LoadWorldPlaysItsRecordIntoThreeListsAndTakesThePalette) {
    play_script = {{world_ok}};
    // Starts away from zero so that the check for 0 below proves the loader resets the count
    // before its first attempt.
    read_error_count = 5;
    play_trigger = 0x77;
    // Both channel index lists start full of 0x5A, so the zero entries expected below must have
    // been written by the loader and cannot be left over from set-up.
    fill(video_cil, 128, 0x5A);
    fill(data_cil, 128, 0x5A);
    LibCall c = call(load_world_at, {0});
    EXPECT_EQ(call_entries(), joined({attempt_calls(), {convert_palette_at}}));
    std::vector<LoggedCall> calls = logged_calls();
    // The aborts go to paths 9, 7 and 8, in that order. Path 7 is the data path, the one then used
    // for the seek and the play.
    EXPECT_EQ(calls[0].args[0], 9u);
    EXPECT_EQ(calls[1].args[0], 7u);
    EXPECT_EQ(calls[2].args[0], 8u);
    EXPECT_EQ(calls[3].args[0], 7u);
    EXPECT_EQ(calls[3].args[1], 0u);
    EXPECT_EQ(calls[3].args[2], 0u);
    EXPECT_EQ(calls[4].args[0], 7u);
    EXPECT_EQ(calls[4].args[1], uint32_t(play_pcb));
    // The play control block after the play.
    const uint32_t pcb = play_pcb;
    // The status keeps the submode bits of the last sector played, here video with the end of
    // record, and the finished bit on top.
    EXPECT_EQ(read16(pcb + pcb_stat), play_finished_bit | video | eor);
    EXPECT_EQ(read16(pcb + pcb_sig), 501u);
    // One record was asked for, and the count is down to 0 because its end of record was met.
    EXPECT_EQ(read32(pcb + pcb_rec), 0u);
    // The channel mask has one bit per channel: bits 0 and 1 give 3, for the two channels that
    // world_ok uses.
    EXPECT_EQ(read32(pcb + pcb_chan), 3u);
    EXPECT_EQ(read16(pcb + pcb_achan), 0u);
    EXPECT_EQ(read32(pcb + pcb_video_cil), uint32_t(video_cil));
    EXPECT_EQ(read32(pcb + pcb_audio_cil), 0u);
    EXPECT_EQ(read32(pcb + pcb_data_cil), uint32_t(data_cil));
    // A channel index list has 32 entries, one per channel. Data channel 0 leads to the first
    // list, video channels 0 and 1 to the second and third, and every other entry must be null.
    for (uint32_t k = 0; k < 32; k++) {
        EXPECT_EQ(read32(data_cil + 4 * k), k == 0 ? uint32_t(play_pcl0) : 0u) << k;
        EXPECT_EQ(read32(video_cil + 4 * k), k == 0 ? uint32_t(play_pcl1) : k == 1 ? uint32_t(play_pcl2) : 0u) << k;
    }
    expect_list_set_up(play_pcl0, record_buf_at);
    expect_list_set_up(play_pcl1, plane_B_buf0_at);
    expect_list_set_up(play_pcl2, area_data_buf_at);
    // Two sectors arrived on video channel 1, so this list counted 2 * sector_bytes while its
    // buffer field still names the start of the buffer.
    EXPECT_EQ(read32(play_pcl2 + pcl_cnt), 2 * sector_bytes);
    EXPECT_EQ(read32(play_pcl3 + pcl_buf), 0u);
    // The records in the buffers, and the palette from bytes 4 to 387 of record_buf.
    expect_stream(record_buf_at, {world_ok[0]}, sector_bytes, "record_buf");
    expect_stream(plane_B_buf0_at, {world_ok[1]}, sector_bytes, "plane_B_buf0");
    expect_stream(area_data_buf_at, {world_ok[2], world_ok[3]}, 2 * sector_bytes, "area_data_buf");
    // The palette is 384 bytes taken from offset 4 of the sector, so palette_buffer[0] is byte 4
    // and palette_buffer[383] is byte 387.
    for (uint32_t i = 0; i < 384; i++) ASSERT_EQ(palette_buffer[i], script_byte(world_ok[0], 4 + i)) << i;
    EXPECT_EQ(int32_t(read_error_count), 0);
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(play_failed), 0u);
    EXPECT_EQ(uint32_t(play_trigger), 0x77u) << "load_world leaves play_trigger";
    EXPECT_EQ(uint32_t(rtr_data_path), 7u);
    EXPECT_GT(c.yields, 0);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

// ---- play_error ------------------------------------------------------------------

TEST_F(Loaders, PlayErrorReopensTheDataFileOrGivesTheDiscUp) {
    // A row holds the four inputs, the calls expected and the state afterwards. A name of 0 means
    // that no reopen is expected, and ends_program marks the row whose last call is quit_game,
    // after which D0 and the kept registers are not checked.
    struct Case {
        uint32_t failed;
        int32_t errors;
        uint32_t retry, game;
        std::vector<uint32_t> calls;
        uint32_t name;   // the name lib_open gets
        int32_t errors_after;
        uint32_t retry_after, game_after, d0;
        bool ends_program;
    };
    const uint32_t n0 = reopen_name_0.address(), n1 = reopen_name_1.address(), n2 = reopen_name_2.address();
    // A failure adds one to the error count. While the result is below 3, the retry count moves
    // on, wrapping from 3 to 0, and picks the name: retry 0 becomes 1 and opens n1, retry 2
    // becomes 0 and opens n0. At 3 or more the disc is given up, the retry count stays and the
    // error count is left at exactly 3, so 9 also ends as 3. The count is signed: -5 becomes -4
    // and still reopens. Any nonzero game_started byte, such as 0x80, counts as a game.
    const Case cases[] = {
        {0, 2, 1, 1, {}, 0, 2, 1, 1, 0, false},
        {1, 0, 0, 1, {lib_close_at, lib_open_at}, n1, 1, 1, 1, 1, false},
        {1, 1, 1, 1, {lib_close_at, lib_open_at}, n2, 2, 2, 1, 1, false},
        {1, -5, 2, 0, {lib_close_at, lib_open_at}, n0, -4, 0, 0, 1, false},   // 3 becomes 0
        {1, 2, 1, 1, {clean_disc_at, do_mmenu_code_at}, 0, 3, 1, 0, 0, false},
        {1, 9, 1, 0x80, {clean_disc_at, do_mmenu_code_at}, 0, 3, 1, 0, 0, false},
        {1, 2, 1, 0, {clean_disc_at, quit_game_at}, 0, 3, 1, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.failed << " " << k.errors << " " << k.retry << " " << k.game);
        // The log must be empty for every row, both for the comparison of calls and because the
        // path number handed out by the open follows the length of the log.
        write32(call_log_at, 0);
        play_failed = k.failed;
        read_error_count = k.errors;
        rtr_retry_count = k.retry;
        game_started = uint8_t(k.game);
        rtr_data_path = 7;
        // D0 starts with a value that no row expects, so a result of 0 or 1 must have been set by
        // play_error.
        D0 = 0x12345678;
        LogCapture log;
        LibCall c = call(play_error_at, {});
        EXPECT_EQ(call_entries(), k.calls);
        std::vector<LoggedCall> calls = logged_calls();
        if (k.name) {
            EXPECT_EQ(calls[0].args[0], 7u) << "the old path is closed";
            EXPECT_EQ(calls[1].args[0], k.name);
            EXPECT_EQ(calls[1].args[1], 1u);
            // The open is the second call in the log, which makes the new path 0x40 + 2.
            EXPECT_EQ(uint32_t(rtr_data_path), 0x42u) << "the new path";
        } else {
            EXPECT_EQ(uint32_t(rtr_data_path), 7u);
        }
        if (k.ends_program) {
            EXPECT_EQ(calls[1].args[0], 0u) << "quit_game(0)";
        } else {
            EXPECT_EQ(D0, k.d0);
            expect_kept(c);
        }
        EXPECT_EQ(int32_t(read_error_count), k.errors_after);
        EXPECT_EQ(uint32_t(rtr_retry_count), k.retry_after);
        EXPECT_EQ(uint32_t(game_started), k.game_after);
        EXPECT_EQ(uint32_t(play_failed), k.failed) << "play_failed is left for the next attempt to clear";
        // Only the two rows that return to the menu combine an error count of 3 with a program
        // that goes on, and only they must write the message to the log.
        bool gave_up_in_game = k.errors_after == 3 && !k.ends_program;
        EXPECT_EQ(log.text().find("load given up") != std::string::npos, gave_up_in_game);
        EXPECT_TRUE(changed_outside_data(c).empty());
    }
}

TEST_F(Loaders, TheReopensCycleThroughTheThreeNamesOverTwoLoads) {
    // Three kinds of play: one that ends without its record, one that ss_play refuses to start,
    // and one that succeeds.
    ScriptedPlay cut{world_cut}, unstarted{{}, true}, ok{world_ok};
    // The plays are used up in order, one per attempt, across both loads: cut, unstarted and ok
    // serve the first load, cut and ok the second.
    play_script = {cut, unstarted, ok, cut, ok};
    // The retry count must be known here, since it alone decides which name comes next: from 0 the
    // two failures give names 1 and 2.
    rtr_retry_count = 0;
    const uint32_t n0 = reopen_name_0.address(), n1 = reopen_name_1.address(), n2 = reopen_name_2.address();

    // The first load fails twice (a play that ends without its record, an
    // ss_play that fails) and reopens under names 1 and 2.
    LibCall first = call(load_world_at, {0});
    std::vector<uint32_t> reopen = {lib_close_at, lib_open_at};
    // An attempt takes five calls and a reopen two, so the second attempt fills calls 7 to 11, its
    // reopen 12 and 13, the third attempt 14 to 18, and the palette conversion is call 19.
    EXPECT_EQ(call_entries(), joined({attempt_calls(), reopen, attempt_calls(), reopen, attempt_calls(),
                                      {convert_palette_at}}));
    std::vector<LoggedCall> calls = logged_calls();
    EXPECT_EQ(calls[5].args[0], 7u);
    EXPECT_EQ(calls[6].args[0], n1);
    // The open was the seventh call logged, hence path 0x40 + 7; the second open is the
    // fourteenth, hence 0x40 + 14 below.
    const uint32_t path1 = 0x40 + 7;
    EXPECT_EQ(calls[10].args[0], path1) << "the second attempt seeks the reopened file";
    EXPECT_EQ(calls[11].args[0], path1);
    EXPECT_EQ(calls[12].args[0], path1);
    EXPECT_EQ(calls[13].args[0], n2);
    const uint32_t path2 = 0x40 + 14;
    EXPECT_EQ(calls[18].args[0], path2);
    // Success does not clear the error count; it keeps the two failures of this load until the
    // next load starts.
    EXPECT_EQ(int32_t(read_error_count), 2);
    EXPECT_EQ(uint32_t(rtr_retry_count), 2u);
    EXPECT_EQ(uint32_t(rtr_data_path), path2);
    EXPECT_EQ(uint32_t(play_failed), 0u);
    for (uint32_t i = 0; i < 384; i++) ASSERT_EQ(palette_buffer[i], script_byte(world_ok[0], 4 + i)) << i;
    expect_kept(first);
    EXPECT_TRUE(changed_outside_load(first).empty());

    // The next load's first failure reopens under name 0.
    write32(call_log_at, 0);
    // The error count starts afresh with each load but the retry count carries over. It stands at
    // 2, so the next failure takes it to 3, which wraps to 0 and selects name 0.
    LibCall second = call(load_world_at, {0});
    EXPECT_EQ(call_entries(), joined({attempt_calls(), reopen, attempt_calls(), {convert_palette_at}}));
    calls = logged_calls();
    EXPECT_EQ(calls[5].args[0], path2);
    EXPECT_EQ(calls[6].args[0], n0);
    EXPECT_EQ(int32_t(read_error_count), 1);
    EXPECT_EQ(uint32_t(rtr_retry_count), 0u);
    // The same number as the first load's path1, because the log was emptied and the open is again
    // its seventh call.
    EXPECT_EQ(uint32_t(rtr_data_path), 0x40u + 7);
    expect_kept(second);
    EXPECT_TRUE(changed_outside_load(second).empty());
}

TEST_F(Loaders, AGiveUpDuringAGameRunsTheMenuAndTheCopiesGoOn) {
    // A single scripted play serves all three attempts, so each of them fails in the same way.
    play_script = {{world_cut}};
    game_started = 1;
    LogCapture log;
    LibCall c = call(load_world_at, {0});
    std::vector<uint32_t> reopen = {lib_close_at, lib_open_at};
    // Three failures make only two reopens: the third goes to the menu instead. When the menu
    // returns, the load does not start again but runs on into its copies, so convert_palette is
    // still called.
    EXPECT_EQ(call_entries(), joined({attempt_calls(), reopen, attempt_calls(), reopen, attempt_calls(),
                                      {clean_disc_at, do_mmenu_code_at, convert_palette_at}}));
    EXPECT_EQ(int32_t(read_error_count), 3);
    EXPECT_EQ(uint32_t(game_started), 0u);
    // play_failed is cleared by a new attempt, and after a give-up there is none.
    EXPECT_EQ(uint32_t(play_failed), 1u);
    // The palette from what the last failed play left in record_buf.
    for (uint32_t i = 0; i < 384; i++) ASSERT_EQ(palette_buffer[i], script_byte(world_cut[0], 4 + i)) << i;
    EXPECT_NE(log.text().find("load given up"), std::string::npos);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

TEST_F(Loaders, AGiveUpWithoutAGameEndsTheProgram) {
    // The play has no sectors and refuses to start, so record_buf receives nothing in any attempt.
    play_script = {{{}, true}};
    game_started = 0;
    // A pattern in the palette shows at the end that the copy after the play was not reached.
    fill(palette_buffer.address(), 384, 0x3C);
    call(load_world_at, {0});
    std::vector<uint32_t> reopen = {lib_close_at, lib_open_at};
    EXPECT_EQ(call_entries(),
              joined({attempt_calls(), reopen, attempt_calls(), reopen, attempt_calls(), {clean_disc_at, quit_game_at}}));
    // quit_game must be the last call: the load does not run on, unlike the give-up during a game.
    EXPECT_EQ(logged_calls().back().args[0], 0u) << "exit status 0";
    EXPECT_EQ(int32_t(read_error_count), 3);
    EXPECT_EQ(palette_buffer[0], 0x3Cu) << "nothing is copied";
}

// ---- initial_load ------------------------------------------------------------------

TEST_F(Loaders, InitialLoadFillsTheResidentBuffersAndTables) {
    // Seven channels, with two sectors each on 2, 4 and 6. The end of record sits on channel 6,
    // whose data no list receives, so the play must notice the end even on a sector that it drops.
    const std::vector<ScriptSector> resident = {{0, data, 31}, {1, data, 32}, {2, data, 33}, {2, data, 34},
                                                {3, data, 35}, {4, data, 36}, {4, data, 37}, {5, data, 38},
                                                {6, data, 39}, {6, data | eor, 40}};
    play_script = {{resident}};
    fill(video_cil, 128, 0x5A);
    // The patterns run past the 520 and 1,392 bytes that the loader copies, so that the first byte
    // after each copy can be checked for an overrun.
    fill(palette_block_at, 600, 0xEE);
    fill(cmap_at, 1500, 0xEE);
    LibCall c = call(initial_load_at, {});
    EXPECT_EQ(call_entries(), attempt_calls());
    std::vector<LoggedCall> calls = logged_calls();
    // Positions are in bytes and a sector counts 2,048 of them: 174 * 2048 = 0x57000.
    EXPECT_EQ(calls[3].args[1], 0x57000u) << "sector 174";
    const uint32_t pcb = play_pcb;
    // Bits 0 to 6 are set, so channel 6 is selected although only channels 0 to 5 have a list in
    // the loop below.
    EXPECT_EQ(read32(pcb + pcb_chan), 0x7Fu);
    EXPECT_EQ(read32(pcb + pcb_rec), 0u);
    EXPECT_EQ(read32(pcb + pcb_video_cil), 0u);
    EXPECT_EQ(read32(pcb + pcb_data_cil), uint32_t(data_cil));
    for (uint32_t k = 0; k < 32; k++)
        EXPECT_EQ(read32(data_cil + 4 * k), k < 6 ? read32(play_pcl0.address() + 4 * k) : 0u) << k;
    EXPECT_EQ(read32(video_cil), 0x5A5A5A5Au) << "the video CIL is not touched";
    // In channel order. Channels 0, 1 and 5 share plane_A_buf1, one sector apart, as working space
    // that is copied out afterwards; channels 2, 3 and 4 go straight to the buffers where they
    // stay.
    const uint32_t buffers[] = {plane_A_buf1_at, plane_A_buf1_at + 2048, menu_icons_at,
                                macro_block_buf_at, hero_graphics_at, plane_A_buf1_at + 4096};
    for (uint32_t n = 0; n < 6; n++) expect_list_set_up(read32(play_pcl0.address() + 4 * n), buffers[n]);
    // The buffers, channel 6 dropped; bytes 5 to 7 of channel 0 cleared.
    const uint32_t B = plane_A_buf1_at;
    // The long at offset 4 keeps its top byte and loses the other three. As clut_A is made from
    // this buffer, the clearing must come before that copy, which the check of clut_A[1] confirms.
    EXPECT_EQ(get(B + 4, 4), (std::string{char(script_byte(resident[0], 4)), '\0', '\0', '\0'}));
    for (uint32_t i = 0; i < sector_bytes; i++)
        ASSERT_EQ(read8(B + i), i >= 5 && i <= 7 ? 0 : script_byte(resident[0], i)) << i;
    expect_stream(B + 2048, {resident[1]}, sector_bytes, "channel 1");
    expect_stream(B + 4096, {resident[7]}, sector_bytes, "channel 5");
    expect_stream(menu_icons_at, {resident[2], resident[3]}, 2 * sector_bytes, "menu_icons");
    expect_stream(macro_block_buf_at, {resident[4]}, sector_bytes, "macro_block_buf");
    expect_stream(hero_graphics_at, {resident[5], resident[6]}, 2 * sector_bytes, "hero_graphics");
    // clut_A, the palette block and collision block 0.
    for (uint32_t i = 0; i < 130; i++) ASSERT_EQ(uint32_t(clut_A[i]), read32(B + 4 * i)) << i;
    EXPECT_EQ(uint32_t(clut_A[1]), uint32_t(script_byte(resident[0], 4)) << 24);
    // 520 bytes are the 130 longs of a colour table; the byte after them must still hold the
    // pattern.
    for (uint32_t i = 0; i < 520; i++) ASSERT_EQ(read8(palette_block_at + i), script_byte(resident[1], i)) << i;
    EXPECT_EQ(read8(palette_block_at + 520), 0xEEu);
    for (uint32_t i = 0; i < 1392; i++) ASSERT_EQ(read8(cmap_at + i), script_byte(resident[7], i)) << i;
    EXPECT_EQ(read8(cmap_at + 1392), 0xEEu);
    EXPECT_EQ(int32_t(read_error_count), 0);
    EXPECT_GT(c.yields, 0);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

// ---- load_playfield ------------------------------------------------------------------

// The key list and the sprite definitions that follow it on channel 0.
ScriptSector key_list(std::vector<uint32_t> keys, uint8_t submode = data) {
    // The keys go in as big-endian longs, then key_list_end, then a filler long that is no key. A
    // loader that read past the end mark would put 0x5D5D5D5D into the directory. With two keys
    // this makes the 16 bytes that are compared in pf_info.
    std::vector<uint8_t> b;
    for (uint32_t k : keys) {
        std::vector<uint8_t> v = be32_bytes({k});
        b.insert(b.end(), v.begin(), v.end());
    }
    std::vector<uint8_t> end = be32_bytes({key_list_end, 0x5D5D5D5D});
    b.insert(b.end(), end.begin(), end.end());
    return {0, submode, 0, b};
}

// Graphics blocks one after another: block n's +4 and +8 longs give the
// distance to the next.
constexpr uint32_t block_sizes[][2] = {{0x40, 0x100}, {0x20, 0x60}, {0x10, 0x10}, {0x8, 0x18}, {0, 0}};
// Block n + 1 starts at the start of block n plus its two sizes. The blocks thus lie at 0, 0x140,
// 0x1C0, 0x1E0 and 0x200, and the 0x11 around the sizes makes a walk that reads the wrong offset
// go astray.
ScriptSector graphics_blocks() {
    std::vector<uint8_t> b(2048, 0x11);
    uint32_t at = 0;
    for (const auto& size : block_sizes) {
        std::vector<uint8_t> v = be32_bytes({size[0], size[1]});
        std::copy(v.begin(), v.end(), b.begin() + at + 4);
        at += size[0] + size[1];
    }
    return {0, data, 0, b};
}

// Two projectile image sets: image i of set 0 at 16 i, of set 1 at 0x20 + 8 i.
constexpr uint32_t image_set_distance = 0x180;
ScriptSector image_sets() {
    // The fill keeps bytes outside the headers and offset tables from passing for valid offsets of
    // 0.
    std::vector<uint8_t> b(2048, 0x22);
    auto put = [&](uint32_t at, uint32_t v) {
        std::vector<uint8_t> x = be32_bytes({v});
        std::copy(x.begin(), x.end(), b.begin() + at);
    };
    // The longs at +4 and +8 add up to the distance to the second set, as in the graphics blocks:
    // 0x80 + 0x100 = 0x180.
    put(4, 0x80);
    put(8, image_set_distance - 0x80);
    // Each set has 24 offsets from +12. The two sets use different steps and starts, so a loader
    // that mixed them up would give wrong addresses.
    for (uint32_t i = 0; i < 24; i++) put(12 + 4 * i, 16 * i);
    for (uint32_t i = 0; i < 24; i++) put(image_set_distance + 12 + 4 * i, 0x20 + 8 * i);
    return {3, data, 0, b};
}

// The sectors in the order they are played, together with the same sectors grouped by the buffer
// they should reach. The groups let the checks compare each buffer without working out the routing
// again.
struct PlayfieldRecord {
    std::vector<ScriptSector> sectors;
    // The sectors by destination, for the checks.
    std::vector<ScriptSector> phase_one_area, phase_one_record, phase_two_collision, phase_two_record, plane_B;
};

// Phase one: key list, projectile data, colour ranges, map, background,
// palette with the trigger. Phase two: graphics blocks, three collision
// sectors, then (from the overworld) the projectile records, image sets and
// tool images, and the rest of the background; the end of the first record,
// and with two records the second.
PlayfieldRecord playfield_record(bool two_records, std::vector<uint32_t> keys = {0x101, 0x202}) {
    // Channel numbers repeat between the phases: channels 0, 1, 2 and 4 carry data before and
    // after the trigger but must land in different buffers. The trigger therefore has to be the
    // last sector of phase one, as everything after it belongs to the re-armed lists.
    PlayfieldRecord r;
    ScriptSector area{2, data, 42}, palette{4, data | trigger, 45}, back{4, video, 44};
    r.sectors = {key_list(keys), {1, data, 41}, area, {3, data, 43}, back, palette};
    r.phase_one_area = {area};
    r.phase_one_record = {palette};
    ScriptSector c1{1, data, 51}, c2{1, data, 52}, c3{1, data, 53};
    r.sectors.insert(r.sectors.end(), {graphics_blocks(), c1, c2, c3});
    r.phase_two_collision = {c1, c2, c3};
    ScriptSector end_one{4, video | eor, 57};
    r.plane_B = {back, end_one};
    // With two records the first end of record lies in the middle of the stream, and the play must
    // go on past it. The background continues on the same video channel, so plane_B runs through
    // both phases and both records.
    if (two_records) {
        ScriptSector cmaps{2, data, 54}, tools{4, data, 56}, more{4, video, 58}, end_two{4, video | eor, 59};
        r.sectors.insert(r.sectors.end(), {cmaps, image_sets(), tools, end_one, more, end_two});
        r.phase_two_record = {cmaps};
        r.plane_B = {back, end_one, more, end_two};
    } else {
        r.sectors.push_back(end_one);
    }
    return r;
}

// Gives every table that a playfield load may fill its own pattern, so a test can tell the entries
// that were written from those that must be left alone.
class LoadPlayfield : public Loaders {
  protected:
    void SetUp() override {
        Loaders::SetUp();
        fill(data_directory.address(), 32, 0xD1);
        fill(projectile_images.address(), 66 * 4, 0xA1);
        fill(projectile_cmaps.address(), 66 * 4, 0xC1);
        fill(projectile_cmap_buf_at, 1500, 0xB1);
        // Covers the three sectors that the collision blocks are taken from; the test without a
        // trigger expects this pattern to come through in the blocks.
        fill(plane_A_buf1_at, 3 * 2048, 0x9E);
        play_trigger = 0x77;
    }

    // Follows the chain that graphics_blocks lays out: key 0 gets area_data_buf_at, key 1 that
    // address + 0x140, key 2 + 0x1C0 and key 3 + 0x1E0. Records beyond the number of keys must
    // still hold the 0xD1 pattern.
    void expect_directory(std::vector<uint32_t> keys) {
        uint32_t address = area_data_buf_at;
        for (uint32_t k = 0; k < 4; k++) {
            uint32_t record = data_directory.address() + 8 * k;
            if (k < keys.size()) {
                EXPECT_EQ(read32(record), keys[k]) << k;
                EXPECT_EQ(read32(record + 4), address) << k;
                address += block_sizes[k][0] + block_sizes[k][1];
            } else {
                EXPECT_EQ(read32(record), 0xD1D1D1D1u) << "record " << k << " keeps its contents";
                EXPECT_EQ(read32(record + 4), 0xD1D1D1D1u) << k;
            }
        }
    }

    // What every playfield load builds from the data of both phases.
    void expect_common_tables(const PlayfieldRecord& r) {
        // Three tables of six words lie one after another in the sector: first entries at byte 0,
        // counts at 12 and periods at 24.
        for (uint32_t i = 0; i < 6; i++) {
            EXPECT_EQ(uint32_t(bg_cycle_first[i]), be16_at(r.phase_one_area[0], 2 * i)) << i;
            EXPECT_EQ(uint16_t(bg_cycle_count[i]), be16_at(r.phase_one_area[0], 12 + 2 * i)) << i;
            EXPECT_EQ(uint32_t(bg_cycle_period[i]), be16_at(r.phase_one_area[0], 24 + 2 * i)) << i;
        }
        for (uint32_t i = 0; i < 384; i++)
            ASSERT_EQ(palette_buffer[i], script_byte(r.phase_one_record[0], 4 + i)) << i;
        // The three blocks of 348 longs, 1,392 bytes each, are packed without regard to sector
        // limits. Block 2 covers bytes 1,392 to 2,783 and so crosses from the first sector into
        // the second at 2,048; block 3 ends at byte 4,175, inside the third. Block 0 is not
        // touched here, as initial_load fills it.
        for (uint32_t k = 1; k <= 3; k++)
            for (uint32_t i = 0; i < 348; i++)
                ASSERT_EQ(read32(cmap_table[k] + 4 * i), be32_at(r.phase_two_collision, 4 * (348 * (k - 1) + i)))
                    << "block " << k << " long " << i;
        expect_stream(plane_B_buf0_at, r.plane_B, uint32_t(r.plane_B.size()) * sector_bytes, "plane_B_buf0");
    }
};

TEST_F(LoadPlayfield, FromTheOverworldTwoRecordsFillBothPhasesAndEveryTable) {
    PlayfieldRecord r = playfield_record(true);
    play_script = {{r.sectors}};
    LibCall c = call(load_playfield_at, {3, 1});
    EXPECT_EQ(call_entries(), joined({attempt_calls(), {convert_palette_at, load_tool_imagery_at}}));
    std::vector<LoggedCall> calls = logged_calls();
    // The first argument picks the playfield: each takes 192 sectors starting from sector 201, so
    // playfield 3 begins at sector 777.
    EXPECT_EQ(calls[3].args[1], (201u + 192 * 3) * 2048);
    // Call 6 is load_tool_imagery, which gets the buffer that phase two gave to data channel 4,
    // where the tool images arrive.
    EXPECT_EQ(calls[6].args[0], pf_load_buf_c_at);
    const uint32_t pcb = play_pcb;
    EXPECT_EQ(read32(pcb + pcb_chan), 0x1Fu);
    EXPECT_EQ(read32(pcb + pcb_rec), 0u) << "two records counted down";
    for (uint32_t k = 0; k < 32; k++) {
        EXPECT_EQ(read32(data_cil + 4 * k), k < 5 ? read32(play_pcl0.address() + 4 * k) : 0u) << k;
        EXPECT_EQ(read32(video_cil + 4 * k), k == 4 ? uint32_t(play_pcl5) : 0u) << k;
    }
    // The lists as phase two left them.
    const uint32_t phase_two[] = {area_data_buf_at, plane_A_buf1_at, record_buf_at, pf_load_buf_at, pf_load_buf_c_at,
                                  plane_B_buf0_at};
    // After the trigger the first five lists point to new buffers. Only the sixth, for the
    // background, still has the one it started with.
    for (uint32_t n = 0; n < 6; n++) EXPECT_EQ(list_state(read32(play_pcl0.address() + 4 * n)).buf, phase_two[n]) << n;
    // Only the three collision sectors are counted. The projectile data that the same list took in
    // phase one is gone from the count, so re-arming starts it from 0.
    EXPECT_EQ(list_state(play_pcl1).cnt, 3 * sector_bytes);
    // This list counts the background sectors of both phases, two from each record. Re-arming it
    // would send the later ones over the earlier ones.
    EXPECT_EQ(list_state(play_pcl5).cnt, 4 * sector_bytes) << "the background list is not re-armed";
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(play_trigger), 1u);
    EXPECT_EQ(uint32_t(play_failed), 0u);
    // Phase one's buffers.
    expect_stream(pf_info_at, {r.sectors[0]}, 16, "pf_info");
    expect_stream(projectile_data_buf_at, {r.sectors[1]}, sector_bytes, "projectile_data_buf");
    expect_stream(pf_map_at, {r.sectors[3]}, sector_bytes, "pf_map");
    expect_common_tables(r);
    expect_directory({0x101, 0x202});
    // From the overworld: the projectile records and both image sets.
    for (uint32_t i = 0; i < 1392; i++)
        ASSERT_EQ(read8(projectile_cmap_buf_at + i), script_byte(r.phase_two_record[0], i)) << i;
    EXPECT_EQ(read8(projectile_cmap_buf_at + 1392), 0xB1u);
    // The second set is found through the two sizes in the first, here 0x180 bytes further on.
    const uint32_t S0 = pf_load_buf_at, S1 = pf_load_buf_at + image_set_distance;
    for (uint32_t i = 0; i < 24; i++) {
        // An image's address is the start of its set, plus 156, plus its offset: image 1 of set 0
        // is at S0 + 156 + 16, and image 1 of set 1 at S1 + 156 + 0x28.
        EXPECT_EQ(uint32_t(projectile_images[i]), S0 + 156 + 16 * i) << i;
        EXPECT_EQ(uint32_t(projectile_images[24 + i]), S1 + 156 + 0x20 + 8 * i) << i;
        // The records are 58 bytes each, and 24 of them make up the 1,392 bytes copied. Both image
        // sets share them, which is why only 24 entries are filled here against 48 images.
        EXPECT_EQ(uint32_t(projectile_cmaps[i]), projectile_cmap_buf_at + 58 * i) << i;
    }
    EXPECT_EQ(uint32_t(projectile_images[48]), 0xA1A1A1A1u);
    EXPECT_EQ(uint32_t(projectile_cmaps[24]), 0xC1C1C1C1u);
    EXPECT_EQ(int32_t(read_error_count), 0);
    EXPECT_GT(c.yields, 0);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

TEST_F(LoadPlayfield, ReplayedOneRecordRebuildsTheDirectoryBlocksRangesAndPaletteOnly) {
    PlayfieldRecord r = playfield_record(false);
    play_script = {{r.sectors}};
    LibCall c = call(load_playfield_at, {0, 0});
    EXPECT_EQ(call_entries(), joined({attempt_calls(), {convert_palette_at}}));
    EXPECT_EQ(logged_calls()[3].args[1], 201u * 2048);
    EXPECT_EQ(read32(play_pcb + pcb_rec), 0u);
    // With one record nothing is due on channels 2, 3 and 4 after the trigger, so their lists lose
    // their buffer and their control byte is 0.
    for (uint32_t pcl : {uint32_t(play_pcl2), uint32_t(play_pcl3), uint32_t(play_pcl4)}) {
        EXPECT_EQ(list_state(pcl).buf, 0u) << "no buffer in phase two";
        EXPECT_EQ(list_state(pcl).ctrl, 0u);
    }
    expect_common_tables(r);
    expect_directory({0x101, 0x202});
    EXPECT_EQ(read8(projectile_cmap_buf_at), 0xB1u) << "the projectile records stay";
    EXPECT_EQ(uint32_t(projectile_images[0]), 0xA1A1A1A1u);
    EXPECT_EQ(uint32_t(projectile_cmaps[0]), 0xC1C1C1C1u);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

TEST_F(LoadPlayfield, AStrayChannelAfterTheTriggerFailsTheOneRecordPlay) {
    PlayfieldRecord stray = playfield_record(false), clean = playfield_record(false);
    // Goes in just before the closing sector, after the trigger. By then the list for data channel
    // 2 has no buffer, so the sector has nowhere to go and the play counts as failed.
    stray.sectors.insert(stray.sectors.end() - 1, ScriptSector{2, data, 60});
    play_script = {{stray.sectors}, {clean.sectors}};
    LibCall c = call(load_playfield_at, {5, 0});
    // The palette is converted between the phases, so it was already done when phase two failed.
    // The new attempt plays both phases from the start and converts it again, which is why the
    // call appears twice.
    EXPECT_EQ(call_entries(), joined({attempt_calls(), {convert_palette_at, lib_close_at, lib_open_at},
                                      attempt_calls(), {convert_palette_at}}));
    EXPECT_EQ(logged_calls()[7].args[0], uint32_t(reopen_name_1.address()));
    EXPECT_EQ(int32_t(read_error_count), 1);
    EXPECT_EQ(uint32_t(play_failed), 0u);
    expect_common_tables(clean);
    expect_directory({0x101, 0x202});
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

TEST_F(LoadPlayfield, WithoutATriggerTheFirstWaitEndsAtTheEndOfTheRecord) {
    PlayfieldRecord r = playfield_record(false);
    // The palette comes without the trigger bit, so only the end of the record can end the first
    // wait. A loader that waited for the trigger alone would hang here.
    ScriptSector palette{4, data, 45}, end{4, video | eor, 46};
    std::vector<ScriptSector> sectors = {r.sectors[0], r.sectors[1], r.sectors[2], r.sectors[3], palette, end};
    play_script = {{sectors}};
    LibCall c = call(load_playfield_at, {2, 0});
    EXPECT_EQ(call_entries(), joined({attempt_calls(), {convert_palette_at}}));
    // Set-up put 0x77 here, so the 0 shows that the loader clears the flag before the play and
    // that no sector set it.
    EXPECT_EQ(uint32_t(play_trigger), 0u);
    EXPECT_EQ(read32(play_pcb + pcb_rec), 0u);
    // The lists re-armed after the play; the tables from the buffers as they are.
    EXPECT_EQ(list_state(play_pcl0).buf, area_data_buf_at);
    EXPECT_EQ(list_state(play_pcl1).buf, plane_A_buf1_at);
    for (uint32_t i = 0; i < 384; i++) ASSERT_EQ(palette_buffer[i], script_byte(palette, 4 + i)) << i;
    // The directory walks phase one's channel 2 data in area_data_buf.
    std::vector<ScriptSector> area = {r.sectors[2]};
    EXPECT_EQ(read32(data_directory.address() + 4), area_data_buf_at);
    // The second address is worked out from the longs at +4 and +8 of whatever the buffer holds,
    // which here is the colour range sector and not graphics blocks.
    EXPECT_EQ(read32(data_directory.address() + 12), area_data_buf_at + be32_at(area, 8) + be32_at(area, 4));
    for (uint32_t i = 0; i < 3 * 348; i++)
        ASSERT_EQ(read32(cmap_table[1 + i / 348] + 4 * (i % 348)), 0x9E9E9E9Eu) << "from plane_A_buf1 as it was";
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

TEST_F(LoadPlayfield, KeyListsWithNoKeyAndWithMoreKeysThanRecords) {
    struct Case {
        std::vector<uint32_t> keys, directory;
    };
    // An empty list leaves all four records alone. Five keys fill the four records and the fifth
    // is dropped.
    const Case cases[] = {{{}, {}}, {{0x11, 0x22, 0x33, 0x44, 0x55}, {0x11, 0x22, 0x33, 0x44}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys.size());
        // The pattern is renewed for every case, since the case before may have written to the
        // records.
        fill(data_directory.address(), 32, 0xD1);
        write32(call_log_at, 0);
        PlayfieldRecord r = playfield_record(false, k.keys);
        play_script = {{r.sectors}};
        LibCall c = call(load_playfield_at, {1, 0});
        expect_directory(k.directory);
        expect_kept(c);
        EXPECT_TRUE(changed_outside_load(c).empty());
        std::vector<uint32_t> changed;
        // A fifth record would begin 32 bytes into the directory's address range. These bytes are
        // compared with their values from before the call, as they belong to other globals.
        for (uint32_t a = data_directory.address() + 32; a < data_directory.address() + 64; a++)
            if (guest_read8(a) != c.start.byte(a)) changed.push_back(a);
        EXPECT_TRUE(changed.empty()) << "the globals after the directory keep their values";
    }
}

TEST_F(LoadPlayfield, AGiveUpInPhaseOneGoesThroughTheMenuToTheDirectory) {
    PlayfieldRecord r = playfield_record(true);
    // Every attempt ends before the trigger, without its record.
    std::vector<ScriptSector> cut(r.sectors.begin(), r.sectors.begin() + 4);
    // The fourth sector becomes the end of the file. Neither the trigger nor an end of record has
    // come, so the first wait ends in failure.
    cut.back().submode |= eof;
    play_script = {{cut}};
    game_started = 1;
    fill(palette_buffer.address(), 384, 0x3C);
    LibCall c = call(load_playfield_at, {4, 1});
    std::vector<uint32_t> reopen = {lib_close_at, lib_open_at};
    // convert_palette is missing because the give-up skips the rest of the two phases, while the
    // tables are still built and load_tool_imagery still runs, as the load came from the
    // overworld.
    EXPECT_EQ(call_entries(), joined({attempt_calls(), reopen, attempt_calls(), reopen, attempt_calls(),
                                      {clean_disc_at, do_mmenu_code_at, load_tool_imagery_at}}));
    EXPECT_EQ(int32_t(read_error_count), 3);
    EXPECT_EQ(list_state(play_pcl0).buf, pf_info_at) << "the lists were not re-armed";
    EXPECT_EQ(palette_buffer[0], 0x3Cu) << "no palette";
    // The directory from the key list of phase one, the blocks from area_data_buf.
    EXPECT_EQ(read32(data_directory.address()), 0x101u);
    // The graphics blocks never arrived, so the first address is simply the start of the buffer,
    // whatever it holds.
    EXPECT_EQ(read32(data_directory.address() + 4), area_data_buf_at);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_load(c).empty());
}

// ---- the waits ----------------------------------------------------------------

// The sectors come one per yield, and none between the trigger and the call
// that follows the re-arming (convert_palette), as on the player where the
// re-arming is done before the next sector arrives.
uint32_t released_at_convert;
// Where the guest stood at each yield that tried to deliver a sector, kept to show that the
// loader's own loops were waiting.
std::vector<uint32_t> delivery_pcs;

// Starts a play without delivering anything. Of the longs in the play state, the first counts the
// plays, the second is the next sector and the third says that a play is running. Sectors can only
// come through deliver_one_sector from here on.
uint32_t ss_play_at_yields(uint32_t entry) {
    log_call(entry);
    guest_write32(play_state_at, guest_read32(play_state_at) + 1);
    guest_write16(play_pcb, 0);
    guest_write32(play_state_at + 4, 0);
    guest_write32(play_state_at + 8, 1);
    released_at_convert = 1;
    cpu.d[0] = 0;
    return pop32();
}
// Lifts the hold that the trigger put on the delivery. The loader calls this after re-arming its
// lists, so the next sector finds the buffers of phase two.
uint32_t convert_palette_releasing(uint32_t entry) {
    log_call(entry);
    released_at_convert = 1;
    return pop32();
}
void deliver_one_sector() {
    // Does nothing before the play starts or while the hold after the trigger lasts. Without the
    // hold, a yield during the re-arming could deliver a sector of phase two into a buffer of
    // phase one.
    if (guest_read32(play_state_at + 8) == 0 || !released_at_convert) return;
    delivery_pcs.push_back(cpu.pc);
    const ScriptedPlay& play = current_play();
    uint32_t next = guest_read32(play_state_at + 4);
    // Looked up before the delivery, while the index still names the sector about to come. The
    // hold is set only afterwards, so the trigger sector itself still gets through.
    bool triggers = next < play.sectors.size() && (play.sectors[next].submode & submode_trigger);
    play_scripted_sectors(true, 1);
    if (triggers) released_at_convert = 0;
}

TEST_F(LoadPlayfield, BothWaitsYieldUntilTheSectorsHaveCome) {
    PlayfieldRecord r = playfield_record(true);
    play_script = {{r.sectors}};
    // Both runs start from this state. The first, with its sectors played at once, supplies the
    // expected result; the restore then lets the second begin from the same memory and registers.
    GuestSnapshot start = take_snapshot();
    LibCall direct = call(load_playfield_at, {3, 1});
    GuestSnapshot expected = take_snapshot();
    restore_snapshot(start);

    install_doubles({{ss_play_at, ss_play_at_yields},
                     {ss_abort_at, scripted_ss_abort},
                     {lib_open_at, lib_open_double},
                     {lib_close_at, recording_double},
                     {lib_lseek_at, recording_double},
                     {convert_palette_at, convert_palette_releasing},
                     {load_tool_imagery_at, recording_double}});
    const uint32_t pushed = push_args({3, 1});
    void (*saved)() = yield_service;
    delivery_pcs.clear();
    yield_service = deliver_one_sector;
    // A deadline at the lowest value is always past, so the guest yields at every back-edge and
    // each turn of a wait loop can bring a sector.
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    run_guest(load_playfield_at);
    yield_service = saved;
    // Put back before the comparison, together with the stack pointer below: the arguments were
    // pushed by hand, so they must be taken off by hand for A7 to match.
    cpu.event_deadline = start.cpu.event_deadline;
    A7 += 4 * pushed;

    // There may be more entries than sectors, since a yield that finds the script used up is
    // recorded too while the play still counts as running.
    EXPECT_GE(delivery_pcs.size(), r.sectors.size());
    // initial_load follows load_playfield in memory, so an address between the two entries lies
    // within load_playfield and the yield came from its own code, not from a routine it called.
    for (uint32_t pc : delivery_pcs) {
        EXPECT_GT(pc, load_playfield_at) << std::hex << pc;
        EXPECT_LT(pc, initial_load_at) << std::hex << pc;
    }
    for (int i = 0; i < 8; i++) EXPECT_EQ(cpu.d[i], expected.cpu.d[i]) << "D" << i;
    for (int i = 0; i < 8; i++) EXPECT_EQ(cpu.a[i], expected.cpu.a[i]) << "A" << i;
    // The clocks the call log records differ with the play's pace; all else is alike.
    expect_changes_only(expected, {{call_clock_at, call_log_end}},
                        "the play at yields against the play without waiting");
    (void)direct;
}

}  // namespace
