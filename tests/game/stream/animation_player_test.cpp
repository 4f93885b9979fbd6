// The full-motion animation player: the set-up of the display, the play
// block and the ring, the frames shown in ring order from the buffers they
// filled, the skip by a button (not by one held at the start), the normal
// end, a failed play, and a refused ss_play (no signal, so a press ends
// it), on and off the playfield. The signals of the play are raised by the scripted pointer
// reads, one per pass of the frame loop without a pending frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/stream/animation_player.h"
#include "tests/game/input_support.h"

namespace {

// The block is laid out by offset: the first 26 bytes are what play_pcb points at, the data
// channel table starts at 218 and the ring at 346. The set-up, the doubles and the assertions all
// use these offsets, so they must change together.
constexpr uint32_t block = 0x0B7000;   // the real-time play block
constexpr uint32_t buf0 = 0x200000;
// 99872 is 416 x 240 + 32. The first buffer is cleared from buf0 + 32, so a clear of 416 x 240
// bytes there ends exactly where buf1 starts.
constexpr uint32_t buf1 = buf0 + 99872;
constexpr uint32_t palette_at = 0x0B6000;
constexpr uint32_t lists_filled_at = 0x0CE100;   // lists the file manager has filled
constexpr uint32_t picture_path = 5, video = 7, fct = 3, lct0 = 11, lct1 = 12;
// Index of a double's answer in the longs at double_results_at. A test sets what ss_play returns
// by writing the long at 4 * ss_play_slot.
enum ResultSlot : uint32_t { ss_play_slot };

// 346 is the data channel table's offset, 218, plus its 32 longs. The three lists take 28 bytes
// each and start at offsets 346, 374 and 402.
uint32_t ring_list(uint32_t k) { return block + 346 + 28 * k; }

// set_pcb(stat, sig, rec, chan, achan, video CIL, audio CIL, data CIL) into play_pcb.
uint32_t set_pcb_double(uint32_t entry) {
    log_call(entry);
    // The target comes from the global, not from an argument, so play_pcb must be set before the
    // routine runs. The fields written below are packed without gaps from 0 to 25.
    uint32_t pcb = play_pcb;
    write16(pcb, uint16_t(arg(1)));
    write16(pcb + 2, uint16_t(arg(2)));
    write32(pcb + 4, arg(3));
    write32(pcb + 8, arg(4));
    write16(pcb + 12, uint16_t(arg(5)));
    write32(pcb + 14, arg(6));
    write32(pcb + 18, arg(7));
    write32(pcb + 22, arg(8));
    return pop32();
}

// set_pcl(pcl, ctrl, sm, ci, sig, nxt, buf, sz, error record, cnt).
uint32_t set_pcl_double(uint32_t entry) {
    log_call(entry);
    // Here the list's address is the first argument. Byte 1 and bytes 22 and 23 are left as they
    // were, since the error record pointer ends at 21 and the count starts at 24.
    uint32_t pcl = arg(1);
    write8(pcl, uint8_t(arg(2)));
    write8(pcl + 2, uint8_t(arg(3)));
    write8(pcl + 3, uint8_t(arg(4)));
    write16(pcl + 4, uint16_t(arg(5)));
    write32(pcl + 6, arg(6));
    write32(pcl + 10, arg(7));
    write32(pcl + 14, arg(8));
    write32(pcl + 18, arg(9));
    write32(pcl + 24, arg(10));
    return pop32();
}

uint32_t zero_data_cil_double(uint32_t entry) {
    log_call(entry);
    // The fixture fills these longs with a pattern, so an entry that the player neither zeroes nor
    // sets shows up in the set-up test.
    for (uint32_t k = 0; k < 32; k++) write32(data_cil + 4 * k, 0);
    return pop32();
}

uint32_t init_error_buffer_double(uint32_t entry) {
    log_call(entry);
    // The answer is the address of error record arg(1), 30 bytes apiece below a5. The set-up test
    // expects the same address at offset 18 of the matching list, which shows that the player
    // passes the answer on.
    cpu.d[0] = cpu.a[5] - 7810 + 30 * arg(1);
    return pop32();
}

uint32_t animation_flip_double(uint32_t entry) {
    log_call(entry);
    // The double really flips the page, because the player picks the line table of the next frame
    // by it. From page 0 the set-up's flip gives 1, so the first frame goes to lct1 and the second
    // to lct0.
    anim_page_A = 1 - anim_page_A;
    cpu.d[0] = anim_page_A;
    return pop32();
}

uint32_t ss_play_double(uint32_t entry) { return answering_double(entry, ss_play_slot); }

// A pointer read whose entry fills a list marks the next list of the ring
// full, as the file manager leaves it.
uint32_t pointer_and_play_double(uint32_t entry) {
    // The script starts with the number of entries and the index of the next one, followed by
    // entries of 16 bytes whose last long holds the signal bits. The index is read before
    // pt_read_double runs, so this looks at the entry about to be used.
    uint32_t n = read32(pointer_script_at), i = read32(pointer_script_at + 4);
    if (i < n && (read32(pointer_script_at + 8 + 16 * i + 12) & list_filled)) {
        uint32_t filled = read32(lists_filled_at);
        // The running count picks the list: counts 0, 1 and 2 fill lists 0, 1 and 2, and count 3
        // comes back to list 0.
        uint32_t pcl = ring_list(filled % 3);
        // The full mark and the byte count are the two fields the player has to clear when it
        // hands a list back.
        write8(pcl, 1);
        write32(pcl + 24, animation_list_bytes);
        write32(lists_filled_at, filled + 1);
    }
    // The list is marked before the ordinary double handles the same entry, so the data is already
    // in place when the signal of that entry is seen.
    return pt_read_double(entry);
}

// The first field of an entry is the buttons held and the last the signal bits. None of these four
// holds a button; the tests write {1}, {2} or {3} for a press and {0} for a release.
const PointerRead still{};
const PointerRead filled{0, 384, 240, list_filled};
const PointerRead ended{0, 384, 240, record_ended};
const PointerRead failed{0, 384, 240, play_failure};

// Runs the player against doubles that model only what it reads back: the play block, the ring,
// the page and the pointer. The helpers build the expected call list from set-up, frames and
// ending, so that a test compares one whole sequence and a step moved or left out fails.
class AnimationPlayer : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        std::vector<TestDouble> doubles = {{pt_read_at, pointer_and_play_double},
                                           {set_pcb_at, set_pcb_double},
                                           {set_pcl_at, set_pcl_double},
                                           {zero_data_cil_at, zero_data_cil_double},
                                           {init_error_buffer_at, init_error_buffer_double},
                                           {animation_flip_A_at, animation_flip_double},
                                           {ss_play_at, ss_play_double}};
        // Nothing the player reads back comes from these, so recording the call and its arguments
        // is enough.
        for (uint32_t entry : {gc_hide_at, convert_palette_at, abort_rtrs_at, plane_B_over_A_at, plane_A_over_B_at,
                               wait_for_line_event_at, set_icf_at, lib_lseek_at, clear_buffer_416x240_at,
                               dc_write_fct_at, set_fctA_rl7_at, set_fctA_clut7_at, attenuation_at, ss_abort_at,
                               dc_write_lct_instr_at, clean_disc_at})
            doubles.push_back({entry, recording_double});
        install_doubles(doubles);
        video_path = video;
        fct_A = fct;
        lct_A0 = lct0;
        lct_A1 = lct1;
        plane_A_buf0 = buf0;
        plane_A_buf1 = buf1;
        palette_block = palette_at;
        rtr_picture_path = picture_path;
        play_pcb = block;
        data_cil = block + 218;
        // The three list pointers are consecutive longs starting at play_pcl0.
        for (uint32_t k = 0; k < 3; k++) write32(play_pcl0.address() + 4 * k, ring_list(k));
        for (uint32_t k = 0; k < 32; k++) write32(data_cil + 4 * k, 0xDDDD0000u + k);
        on_playfield = 0;
        anim_page_A = 0;
        // These four flags start with stale values on purpose. After a good run the tests expect
        // play_failed, pcl_event and play_trigger to be 0, which holds only if the player clears
        // them itself.
        play_done = 1;
        play_failed = 1;
        pcl_event = 1;
        play_trigger = 1;
    }
    // The debounce's two reads come first.
    static void play(std::vector<PointerRead> reads) {
        // Assertions on the number of reads therefore have the form 2u + n, with n counting the
        // entries the test passed in.
        reads.insert(reads.begin(), {still, still});
        set_pointer_script(reads);
    }
    LibCall animate(uint32_t slot = 2) { return call(play_animation_at, {slot}); }

    // The calls made, without the pointer reads.
    static std::vector<uint32_t> calls_without_reads() {
        // The number of polls depends on the script and is checked through pointer_reads_made, so
        // the reads would only clutter the order of the other calls.
        std::vector<uint32_t> out;
        for (uint32_t e : entries_called())
            if (e != pt_read_at) out.push_back(e);
        return out;
    }
    // The hidden page's LCT and the buffer of each frame shown.
    struct Frame {
        uint32_t lct, buffer;
        bool operator==(const Frame&) const = default;
    };
    // Rebuilds the frames from the logged line table writes. The instruction's top byte must be
    // 0x40 and its low 24 bits are the buffer address. The checks run on each use of this helper,
    // so a malformed write fails whichever test asks for the frames.
    static std::vector<Frame> frames_shown() {
        std::vector<Frame> out;
        for (const LoggedCall& c : calls_to(dc_write_lct_instr_at)) {
            EXPECT_EQ(c.args[0], video);
            EXPECT_EQ(c.args[2], 0u) << "line 0";
            EXPECT_EQ(c.args[3], 0u) << "column 0";
            EXPECT_EQ(c.args[4] & 0xFF000000u, 0x40000000u) << "a display start";
            out.push_back({c.args[1], c.args[4] & 0xFFFFFF});
        }
        return out;
    }
    static std::vector<Frame> ring_frames(uint32_t n) {
        std::vector<Frame> out;
        // The page alternates by two while the buffer goes round by three. Frame 3 is thus lct0
        // with buffer 0, frame 4 is lct1 with buffer 1, and the pairs repeat from frame 6.
        for (uint32_t k = 0; k < n; k++) out.push_back({k % 2 == 0 ? lct1 : lct0, buf0 + (k % 3) * 0x3800});
        return out;
    }
    static std::vector<uint32_t> setup_calls(bool on_pf) {
        std::vector<uint32_t> c = {gc_hide_at};
        if (on_pf) c.push_back(convert_palette_at);
        // An error record is prepared before each list because its address goes into that list.
        // The seek comes before ss_play, since the play starts from the file's current position.
        c.insert(c.end(), {abort_rtrs_at, plane_B_over_A_at, wait_for_line_event_at, set_icf_at, set_icf_at, set_pcb_at,
                           zero_data_cil_at, init_error_buffer_at, set_pcl_at, init_error_buffer_at, set_pcl_at,
                           init_error_buffer_at, set_pcl_at, animation_flip_A_at, wait_for_line_event_at, lib_lseek_at,
                           clear_buffer_416x240_at, clear_buffer_416x240_at, dc_write_fct_at, dc_write_fct_at,
                           set_fctA_rl7_at, attenuation_at, ss_play_at});
        return c;
    }
    static std::vector<uint32_t> frame_calls(bool first) {
        std::vector<uint32_t> c = {dc_write_lct_instr_at, animation_flip_A_at, wait_for_line_event_at};
        // Plane A comes to the front after the first frame has been written and the line event has
        // passed, so nothing is uncovered before there is a picture. Later frames find it in front
        // already.
        if (first) c.push_back(plane_A_over_B_at);
        return c;
    }
    static std::vector<uint32_t> ending_calls(bool clean_disc_shown, bool on_pf) {
        // The sound is cut and the play aborted first, then plane B covers plane A before its
        // buffers are cleared and its colours replaced.
        std::vector<uint32_t> c = {attenuation_at,          ss_abort_at,     plane_B_over_A_at,      wait_for_line_event_at,
                                   clear_buffer_416x240_at, clear_buffer_416x240_at, wait_for_line_event_at,
                                   set_fctA_clut7_at,       dc_write_fct_at, dc_write_fct_at,        wait_for_line_event_at};
        // The clean-disc screen needs plane B put in front again and one more clear. On the
        // playfield plane A still ends in front, and the sound level is restored last in either
        // case.
        if (clean_disc_shown) c.insert(c.end(), {clean_disc_at, plane_B_over_A_at, clear_buffer_416x240_at});
        if (on_pf) c.push_back(plane_A_over_B_at);
        c.push_back(attenuation_at);
        return c;
    }
    static std::vector<uint32_t> whole_run(bool on_pf, uint32_t frames, bool clean_disc_shown) {
        std::vector<uint32_t> c = setup_calls(on_pf);
        for (uint32_t k = 0; k < frames; k++) {
            std::vector<uint32_t> f = frame_calls(k == 0);
            c.insert(c.end(), f.begin(), f.end());
        }
        std::vector<uint32_t> e = ending_calls(clean_disc_shown, on_pf);
        c.insert(c.end(), e.begin(), e.end());
        return c;
    }
    static std::vector<uint32_t> levels() {
        std::vector<uint32_t> out;
        // A complete run gives three levels: 0 from the set-up, 255 as the ending starts and 0 as
        // it finishes.
        for (const LoggedCall& c : calls_to(attenuation_at)) out.push_back(c.args[0]);
        return out;
    }
};

TEST_F(AnimationPlayer, ARecordThatEndsShowsEachFilledListInRingOrderAndReturnsZero) {
    // Seven reads with four fills: the fourth fill falls on list 0 again, so this run also shows
    // that a list is handed back in time to be reused.
    play({still, filled, still, filled, filled, filled, ended});
    LibCall c = animate();
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(calls_without_reads(), whole_run(false, 4, false));
    EXPECT_EQ(frames_shown(), ring_frames(4)) << "buffers 0, 1, 2, 0, each into the page then hidden";
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(read8(ring_list(k)), 0) << "list " << k << " handed back";
        EXPECT_EQ(read32(ring_list(k) + 24), 0u);
    }
    EXPECT_EQ(levels(), (std::vector<uint32_t>{0, 255, 0}));
    EXPECT_EQ(play_done, 1u);
    EXPECT_EQ(pcl_event, 0u);
    EXPECT_EQ(play_trigger, 0u);
    EXPECT_EQ(play_failed, 0u);
    // One flip in the set-up and four for the frames would leave page 1, so the 0 expected here
    // has to come from the player itself.
    EXPECT_EQ(anim_page_A, 0u);
    EXPECT_EQ(pointer_reads_made(), 2u + 7u);
    expect_kept(c);
    // The last range is the double's own counter of filled lists, not something the player writes.
    expect_writes_only(c, {{test_a5 - 14208, test_a5}, {block, block + 514}, {lists_filled_at, lists_filled_at + 4}});
}

TEST_F(AnimationPlayer, TheSetUpFillsThePlayBlockTheRingAndTheDisplayAsTheRecordNeeds) {
    // The record ends on the first read after the debounce, so no frame touches the ring and the
    // lists can be checked as the set-up left them.
    play({ended});
    animate(3);
    // The block: one record, channels 0 and 1, channel 0's audio straight.
    EXPECT_EQ(read16(block), 0u);
    EXPECT_EQ(read16(block + 2), 501u);
    EXPECT_EQ(read32(block + 4), 1u);
    EXPECT_EQ(read32(block + 8), 3u);
    EXPECT_EQ(read16(block + 12), 1u);
    EXPECT_EQ(read32(block + 14), 0u);
    EXPECT_EQ(read32(block + 18), 0u);
    EXPECT_EQ(read32(block + 22), data_cil);
    // One entry is enough for the whole ring, because the lists are linked to each other and list
    // 2 leads back to list 0.
    for (uint32_t k = 0; k < 32; k++) EXPECT_EQ(read32(data_cil + 4 * k), k == 1 ? ring_list(0) : 0u) << k;
    for (uint32_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        uint32_t pcl = ring_list(k);
        EXPECT_EQ(read8(pcl), 0);
        EXPECT_EQ(read16(pcl + 4), 504u);
        EXPECT_EQ(read32(pcl + 6), ring_list((k + 1) % 3));
        EXPECT_EQ(read32(pcl + 10), buf0 + k * 0x3800);
        // Seven sectors of 2048 bytes are 0x3800 bytes, the distance between two ring buffers, so
        // a full list ends where the next one begins.
        EXPECT_EQ(read32(pcl + 14), 7u);
        EXPECT_EQ(read32(pcl + 18), test_a5 - 7810 + 30 * k);
        EXPECT_EQ(read32(pcl + 24), 0u);
    }
    std::vector<LoggedCall> icf = calls_to(set_icf_at);
    ASSERT_EQ(icf.size(), 2u);
    EXPECT_EQ(icf[0].args[0], lct0);
    EXPECT_EQ(icf[1].args[0], lct1);
    for (const LoggedCall& k : icf) {
        EXPECT_EQ(k.args[1], 0u);
        EXPECT_EQ(k.args[2], 63u);
    }
    std::vector<LoggedCall> seek = calls_to(lib_lseek_at);
    ASSERT_EQ(seek.size(), 1u);
    EXPECT_EQ(seek[0].args[0], picture_path);
    EXPECT_EQ(seek[0].args[1], 2u * 1500u * 2048u) << "slot 3 starts at sector 3,000";
    EXPECT_EQ(seek[0].args[2], 0u);
    std::vector<LoggedCall> clears = calls_to(clear_buffer_416x240_at);
    ASSERT_EQ(clears.size(), 4u);
    // Clears 0 and 1 belong to the set-up, 2 and 3 to the ending; both pairs use the same
    // addresses.
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_EQ(clears[i].args[0], buf0 + 32) << "the first 32 bytes stay";
        EXPECT_EQ(clears[i + 1].args[0], buf1);
    }
    std::vector<LoggedCall> colours = calls_to(dc_write_fct_at);
    ASSERT_EQ(colours.size(), 4u);
    // The set-up loads the first two sources and the ending the last two. The palette's halves are
    // 260 bytes apart: 64 longs of colour and 4 bytes before the second half.
    const uint32_t sources[] = {uint32_t(clut_A_low.address()), uint32_t(clut_A_high.address()), palette_at + 4,
                                palette_at + 264};
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colours[i].args[0], video);
        EXPECT_EQ(colours[i].args[1], fct);
        // The first load covers entries 13 to 76 and the second 78 to 141, so entry 77 is not
        // written.
        EXPECT_EQ(colours[i].args[2], i % 2 == 0 ? 13u : 78u);
        EXPECT_EQ(colours[i].args[3], 64u);
        EXPECT_EQ(colours[i].args[4], sources[i]);
    }
    std::vector<LoggedCall> plays = calls_to(ss_play_at);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].args[0], picture_path);
    EXPECT_EQ(plays[0].args[1], block);
    EXPECT_EQ(calls_to(ss_abort_at).at(0).args[0], picture_path);
    EXPECT_EQ(calls_to(gc_hide_at).at(0).args[0], video);
    EXPECT_TRUE(frames_shown().empty());
    EXPECT_TRUE(calls_to(plane_A_over_B_at).empty()) << "no frame: plane B stays in front";
}

// The sector is (slot - 1) * 1500: slot 53 gives 52 * 1500 = 78,000 and slot 1 gives 0.
TEST_F(AnimationPlayer, TheDemosSlotSeeksSector78000) {
    play({ended});
    animate(53);
    EXPECT_EQ(calls_to(lib_lseek_at).at(0).args[1], 78000u * 2048u);
    // Empties the call log, so that at(0) below finds the seek of the second run.
    write32(call_log_at, 0);
    play({ended});
    animate(1);
    EXPECT_EQ(calls_to(lib_lseek_at).at(0).args[1], 0u);
}

TEST_F(AnimationPlayer, OnThePlayfieldTheColoursComeBackFirstAndPlaneAEndsInFront) {
    on_playfield = 1;
    play({filled, ended});
    animate();
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(calls_without_reads(), whole_run(true, 1, false));
}

// Seven fills go round the ring twice and start a third round.
TEST_F(AnimationPlayer, TheRingWrapsAfterThreeLists) {
    std::vector<PointerRead> reads;
    for (int k = 0; k < 7; k++) reads.push_back(filled);
    reads.push_back(ended);
    play(reads);
    animate();
    EXPECT_EQ(frames_shown(), ring_frames(7));
    EXPECT_EQ(calls_to(plane_A_over_B_at).size(), 1u);
}

TEST_F(AnimationPlayer, AListFilledAfterTheEndOfTheRecordIsNotShown) {
    // Both bits arrive in one read. The end of the record wins over the pending list, so the
    // second fill stays in the ring unseen.
    play({filled, {0, 384, 240, list_filled | record_ended}});
    animate();
    EXPECT_EQ(frames_shown(), ring_frames(1));
    EXPECT_EQ(read8(ring_list(1)), 1) << "the last list is left full";
}

TEST_F(AnimationPlayer, APressDuringThePlaySkipsOnceTheButtonsAreUp) {
    // Going from button 1 to button 2 is not a release; the wait goes on until the {0}. The final
    // entry is never read.
    play({filled, still, {1}, {1}, {2}, {0}, ended});
    LibCall c = animate();
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(frames_shown(), ring_frames(1));
    EXPECT_EQ(pointer_reads_made(), 2u + 6u) << "read until the release, then no more";
    EXPECT_EQ(calls_without_reads(), whole_run(false, 1, false));
    EXPECT_EQ(play_done, 1u);
    expect_kept(c);
}

TEST_F(AnimationPlayer, AButtonHeldAtTheStartDoesNotSkip) {
    // Scripted directly, because play() would put two reads without a button in front. The change
    // from 1 to 3 adds a button while the first is still held and must not count as a new press
    // either.
    set_pointer_script({{1}, {1}, {3}, still, still, filled, filled, ended});
    animate();
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(frames_shown(), ring_frames(2));
}

TEST_F(AnimationPlayer, AFailedPlayEndsInTheCleanDiscScreenUnlessSkipped) {
    struct Case {
        const char* name;
        std::vector<PointerRead> reads;
        uint32_t answer_of_ss_play;
        uint32_t result, frames;
        bool clean_disc_shown;
    };
    const Case cases[] = {
        {"a ring list's error", {filled, failed}, 0, 0, 1, true},
        {"an error before any frame", {failed}, 0, 0, 0, true},
        {"skipped with the error", {filled, {1, 384, 240, play_failure}, {0}}, 0, 1, 1, false},
    };
    for (bool on_pf : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (on_pf ? " on the playfield" : ""));
            // The cases share one test, so the log has to be emptied before each run or the
            // sequences would add up.
            write32(call_log_at, 0);
            on_playfield = on_pf ? 1 : 0;
            write32(double_results_at + 4 * ss_play_slot, k.answer_of_ss_play);
            play(k.reads);
            animate();
            EXPECT_EQ(D0, k.result);
            EXPECT_EQ(frames_shown(), ring_frames(k.frames));
            EXPECT_EQ(calls_without_reads(), whole_run(on_pf, k.frames, k.clean_disc_shown));
            EXPECT_EQ(play_failed, 1u);
            EXPECT_EQ(play_done, 1u);
            if (k.clean_disc_shown) {
                EXPECT_EQ(calls_to(clear_buffer_416x240_at).back().args[0], buf1);
            }
            EXPECT_EQ(levels().back(), 0u) << "full sound level at the end";
        }
    }
}

// A refused ss_play starts nothing and sends no signal: the results of the
// bindings are not looked at, so the loop polls the pointer like any play
// without a frame until a press skips it; no clean-disc screen follows.
TEST_F(AnimationPlayer, ARefusedPlayWaitsForAPressAndShowsNoCleanDiscScreen) {
    for (bool on_pf : {false, true}) {
        SCOPED_TRACE(on_pf ? "on the playfield" : "on the overworld");
        write32(call_log_at, 0);
        on_playfield = on_pf ? 1 : 0;
        write32(double_results_at + 4 * ss_play_slot, 0xFFFFFFFFu);
        // Three idle polls, two with the button down and one release make the six reads counted
        // below.
        play({still, still, still, {1}, {1}, {0}});
        LibCall c = animate();
        EXPECT_EQ(D0, 1u) << "skipped";
        EXPECT_EQ(pointer_reads_made(), 2u + 6u) << "polled until the press, then until the release";
        EXPECT_TRUE(frames_shown().empty());
        EXPECT_EQ(calls_without_reads(), whole_run(on_pf, 0, false));
        // The refusal leaves no trace in the flags, unlike in load_effects, where a refused play
        // is reported as failed.
        EXPECT_EQ(play_failed, 0u);
        EXPECT_EQ(play_done, 1u) << "set by the ending";
        EXPECT_EQ(levels().back(), 0u);
        expect_kept(c);
    }
}

}  // namespace
