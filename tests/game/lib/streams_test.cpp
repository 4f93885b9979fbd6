// Buffered streams: the standard streams, closing, set-up, write-out and tell.
#include <gtest/gtest.h>

#include "game/lib/heap.h"
#include "game/lib/bindings.h"
#include "game/lib/streams.h"
#include "tests/game/lib_support.h"

// A stream write function as the jump table would lead to: appends the bytes
// to a log, at most 3 per call, or fails with -1 while the fail cell is set.
ROUTINE_DECL(t_stream_write, 0x0E2100);
// The log and its control cells are in guest memory, where the routine reaches them with ordinary
// reads and writes. The three longs lie directly below the log, the length next to it.
inline constexpr uint32_t write_log = 0x0C1000;
inline constexpr uint32_t write_log_length = 0x0C0FFC;
inline constexpr uint32_t write_fail = 0x0C0FF8;
inline constexpr uint32_t write_calls = 0x0C0FF4;
ROUTINE(t_stream_write)
    COUNT(4);
    // Failed calls are counted too, as this comes before the fail cell is tested.
    write32(write_calls, read32(write_calls) + 1);
    if (read32(write_fail)) {
        D0 = 0xFFFFFFFFu;
        RTS();
    }
    // Accepting fewer bytes than offered makes the caller loop: 8 bytes go out as 3, 3 and 2.
    D0 = arg(3) < 3 ? arg(3) : 3;
    for (uint32_t i = 0; i < D0; i++) write8(write_log + read32(write_log_length) + i, read8(arg(2) + i));
    // The length is moved on only after the copy, which uses the old value as its start in the
    // log.
    write32(write_log_length, read32(write_log_length) + D0);
    RTS();
END_ROUTINE(t_stream_write)

namespace {

class Streams : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        write32(heap_base.address(), heap_arena.address());
        // Points at the last of 32 entries of 8 bytes each.
        heap_release_cursor = uint32_t(heap_areas.address() + 8 * 31);
        heap_release_min = 512;
        // Set-up picks the _a or the _b function by the kind of path, so both thunks become a JMP
        // to the double and either choice ends in the log.
        for (uint32_t thunk : {jt_stream_write_a.address(), jt_stream_write_b.address()}) {
            write16(thunk, 0x4EF9);
            write32(thunk + 2, t_stream_write_at);
        }
    }
    static uint32_t record(int i) { return stream_table.address() + stream_record_size * uint32_t(i); }
    static uint16_t flags(int i) { return read16(record(i) + sr_flags); }
};

TEST_F(Streams, StandardStreamsAtStartAndEveryStreamClosedAtExit) {
    // Carry and negative are set beforehand, so finding them clear afterwards shows that the
    // routine cleared them.
    cpu.flag_c = 1;
    cpu.flag_n = 1;
    LibCall c = call(lib_init_streams_at, {});
    EXPECT_EQ(flags(0), 0x41);
    EXPECT_EQ(flags(1), 0x02);
    EXPECT_EQ(flags(2), 0x02);
    EXPECT_EQ(read16(record(1) + sr_path), 1);
    EXPECT_EQ(read16(record(2) + sr_path), 2);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(cpu.flag_n, 0);
    EXPECT_EQ(c.counts, 10);
    // Only 4 bytes in each of the three standard records may change; the buffer pointers are left
    // for the later set-up.
    EXPECT_TRUE(changed_outside(c, {{record(0) + 12, record(0) + 16}, {record(1) + 12, record(1) + 16},
                                    {record(2) + 12, record(2) + 16}})
                    .empty());
    expect_kept(c);

    c = call(lib_close_all_streams_at, {});
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(flags(i), 0) << i;
        EXPECT_EQ(read32(record(i) + sr_base), 0u) << i;
    }
    // Closing clears the flags and the buffer pointer but leaves the path number in the record.
    EXPECT_EQ(read16(record(2) + sr_path), 2);
    // Own counts of the routines: 9 + 8 x 32, 32 per standard stream, 27 per free
    // record, and three successful lib_close calls of 9.
    EXPECT_EQ(c.counts, 9 + 8 * 32 + 3 * 32 + 29 * 27 + 3 * 9);
    expect_kept(c);
}

TEST_F(Streams, CloseOfNullAndFreeRecords) {
    LibCall c = call(stream_close_at, {0});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 8);
    EXPECT_TRUE(changed_outside(c).empty());
    // A free record is no error: close returns 0 and changes nothing, at the 27 counts that
    // closing all streams pays for each free one. A null pointer gives -1.
    c = call(stream_close_at, {record(5)});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 27);
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(Streams, SetUpOnAPathThatIsNotAFile) {
    call(lib_init_streams_at, {});
    LibCall c = call(stream_setup_buffer_at, {record(1)});
    // 0x0002 was there from the start; the set-up added the other four bits.
    EXPECT_EQ(flags(1), 0x8000 | 0x0200 | 0x0040 | 0x0008 | 0x0002);
    EXPECT_EQ(read16(record(1) + sr_size), 256);
    uint32_t base = read32(record(1) + sr_base);
    // The buffer is a heap block, and its tag sits 8 bytes before the address handed out.
    EXPECT_EQ(guest_read32(base - 8), heap_tag);
    // Position and end are equal, so the new buffer starts with nothing left in it to use.
    EXPECT_EQ(read32(record(1) + sr_pos), base + 256);
    EXPECT_EQ(read32(record(1) + sr_end), base + 256);
    EXPECT_EQ(read32(record(1) + sr_read_fn), jt_stream_read_b.address());
    EXPECT_EQ(read32(record(1) + sr_write_fn), jt_stream_write_b.address());
    expect_kept(c);

    // An RBF file (marked before the set-up): 512 bytes and the _a functions.
    write16(record(3) + sr_flags, 0x0080 | 0x0001);
    call(stream_setup_buffer_at, {record(3)});
    EXPECT_EQ(read16(record(3) + sr_size), 512);
    EXPECT_EQ(read32(record(3) + sr_read_fn), jt_stream_read_a.address());
    EXPECT_EQ(read32(record(3) + sr_write_fn), jt_stream_write_a.address());

    // Unbuffered: the record's own one-byte buffer.
    write16(record(4) + sr_flags, 0x0004 | 0x0002 | 0x0040);
    c = call(stream_setup_buffer_at, {record(4)});
    // The buffer is part of the record itself, so an unbuffered stream takes nothing from the
    // heap.
    EXPECT_EQ(read32(record(4) + sr_base), record(4) + sr_one_byte);
    EXPECT_EQ(read16(record(4) + sr_size), 1);
    EXPECT_EQ(flags(4), 0x8000 | 0x0004 | 0x0002 | 0x0040);
    EXPECT_EQ(c.counts, 20 + 5 + 14 + 23);
}

TEST_F(Streams, FlushWritesTheBufferInShortWritesAndCloseReturnsTheFailure) {
    call(lib_init_streams_at, {});
    call(stream_setup_buffer_at, {record(1)});
    uint32_t base = read32(record(1) + sr_base);
    // Write mode with 8 bytes in the buffer.
    put(base, "abcdefgh");
    write16(record(1) + sr_flags, uint16_t(flags(1) | 0x0100));
    // The bytes waiting to be written are those from the base to the position, here 8.
    write32(record(1) + sr_pos, base + 8);
    LibCall c = call(stream_flush_at, {record(1)});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(get(write_log, 8), "abcdefgh");
    EXPECT_EQ(read32(write_calls), 3u);
    // After a full flush the position is back at the base and the end is 256 bytes on, so the
    // whole buffer can be filled again.
    EXPECT_EQ(read32(record(1) + sr_pos), base);
    EXPECT_EQ(read32(record(1) + sr_end), base + 256);
    EXPECT_EQ(c.counts, 18 + 25 + 16 * 3 + (1 + 4) * 3);   // + the thunk's JMP and the write function's 4 per call
    expect_kept(c);

    // A failing write sets 0x0020; flush then refuses, close returns -1 and frees.
    write32(record(1) + sr_pos, base + 2);
    write32(write_fail, 1);
    c = call(stream_flush_at, {record(1)});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(flags(1) & 0x0020, 0x0020);
    EXPECT_EQ(c.counts, 18 + 25 + 9 + 1 + 4);
    // The error bit stays set, so this flush gives up after 12 counts, against 57 for the one that
    // tried to write.
    c = call(stream_flush_at, {record(1)});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 12);
    c = call(stream_close_at, {record(1)});
    EXPECT_EQ(D0, 0xFFFFFFFFu);   // the refused flush's -1, after closing the path
    EXPECT_EQ(flags(1), 0);
    // The word that held the tag now holds a list pointer: close gives the buffer back even though
    // the flush failed.
    EXPECT_EQ(guest_read32(base - 8), heap_base.address());   // freed: back in the list
}

TEST_F(Streams, TellCountsBufferedBytes) {
    put(text_area, std::string("/nvr/vorn2.nvr") + '\0');
    call(lib_create_at, {text_area, 3, 3, 0}, false);
    uint32_t path = D0;
    put(text_area + 0x100, "0123456789");
    // Leaves the path's position at 10, the number from which all the results below are worked
    // out.
    call(lib_write_at, {path, text_area + 0x100, 10}, false);
    // Read mode, buffer consumed: the path position unchanged.
    write16(record(6) + sr_flags, 0x8000 | 0x0001 | 0x0040);
    write16(record(6) + sr_path, uint16_t(path));
    write32(record(6) + sr_base, text_area + 0x200);
    write32(record(6) + sr_pos, text_area + 0x204);
    write32(record(6) + sr_end, text_area + 0x204);
    LibCall c = call(stream_tell_at, {record(6)}, false);
    EXPECT_EQ(D0, 10u);
    EXPECT_EQ(c.counts, 33 + 20);
    // Two bytes read ahead and not consumed.
    write32(record(6) + sr_end, text_area + 0x206);
    call(stream_tell_at, {record(6)}, false);
    EXPECT_EQ(D0, 8u);
    // Write mode: three bytes not yet written.
    write16(record(6) + sr_flags, 0x8000 | 0x0002 | 0x0040 | 0x0100);
    // In write mode the path is behind by the bytes between base and position, so they are added:
    // 10 + 3 = 13. The end plays no part.
    write32(record(6) + sr_pos, text_area + 0x203);
    c = call(stream_tell_at, {record(6)}, false);
    EXPECT_EQ(D0, 13u);
    EXPECT_EQ(c.counts, 34 + 20);
    // A record that was never opened gives -1, after 11 counts; a null pointer is turned away
    // after 8.
    c = call(stream_tell_at, {record(7)});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 11);
    c = call(stream_tell_at, {0});
    EXPECT_EQ(c.counts, 8);
}

TEST_F(Streams, SetBufferInstallsAndFreesBuffers) {
    write16(record(8) + sr_flags, 0x0002);
    LibCall c = call(stream_set_buffer_at, {record(8), text_area});
    EXPECT_EQ(read32(record(8) + sr_base), text_area);
    EXPECT_EQ(read16(record(8) + sr_size), 512);
    // The position starts at the end of the caller's 512 bytes, as it does after a set-up with a
    // heap buffer.
    EXPECT_EQ(read32(record(8) + sr_pos), text_area + 512);
    EXPECT_EQ(flags(8), 0x0002 | 0x0008);
    EXPECT_EQ(c.counts, 24);
    c = call(stream_set_buffer_at, {record(8), text_area + 0x400});
    EXPECT_EQ(c.counts, 22);
    // A null buffer makes the stream unbuffered: bit 0x0008 gives way to 0x0004 and the base moves
    // to the one byte inside the record.
    c = call(stream_set_buffer_at, {record(8), 0});
    EXPECT_EQ(read32(record(8) + sr_base), record(8) + sr_one_byte);
    EXPECT_EQ(flags(8), 0x0002 | 0x0004);
    EXPECT_EQ(c.counts, 23);
    // Changes stay within the first 28 bytes of the record, so the caller's earlier buffer is let
    // go without being written to.
    EXPECT_TRUE(changed_outside(c, {{record(8), record(8) + 28}}).empty());
}

}  // namespace
