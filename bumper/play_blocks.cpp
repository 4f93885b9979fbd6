// The intro program's play blocks: named items of a header block, the play
// control block and lists with their buffers, typed memory with a hidden size.
#include "bumper/play_blocks.h"

namespace {

constexpr uint32_t header_tag = 0xBABEFACEu;
constexpr uint32_t header_bytes = 2324;   // a form-2 sector's data: the header buffer
constexpr uint32_t pcb_bytes = 346;
constexpr uint32_t pcl_bytes = 28;
constexpr uint32_t sector_bytes = 2324;

// The saved D0 and D1 of the routines below: the lowest two slots of their
// MOVEM below A5 (every mask here holds D0 and D1).
uint32_t saved_d0(uint16_t mask) { return read32(A5 - 4u * uint32_t(std::popcount(mask))); }
uint32_t saved_d1(uint16_t mask) { return read32(A5 - 4u * uint32_t(std::popcount(mask)) + 4); }

// LINK A5,#0; MOVEM D0/D1/A0 and the further registers; the stack check.
#define QV_BLOCK_ENTER(saved, size) \
    link_a5(0);                     \
    save_registers(saved);          \
    D0 = uint32_t(-(size));         \
    CALL(bumper_stack_check)

// Restores the further registers (D0 and D1 are results or not kept).
void leave(uint16_t saved) {
    A7 = A5 - 4u * uint32_t(std::popcount(saved));
    restore_registers(saved);
    unlink_a5();
}

constexpr uint16_t m_find = reg_d0 | reg_d1 | reg_a0 | reg_d2 | reg_d3;
constexpr uint16_t m_search = reg_d0 | reg_d1 | reg_a0 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6;
constexpr uint16_t m_make = reg_d0 | reg_d1 | reg_a0 | reg_a1;

// Restore all but D0 and D1 of a mask whose lowest two registers are D0, D1.
void leave_keeping_d0(uint16_t saved) {
    const uint32_t result = D0;
    leave(saved);
    D0 = result;
}

}  // namespace

// (block, name or key): the item's data address, or 0. The pending
// relocations are applied once, and only when the directory, the relocation
// table and every long it names lie inside the header buffer.
// A0 = block, D2 = i, D3 = r.
ROUTINE(bumper_find_item)
    COUNT(4);
    QV_BLOCK_ENTER(m_find, 68);
    COUNT(4);
    A0 = saved_d0(m_find);
    if (read32(A0) != header_tag) goto none;
    COUNT(4);
    if (uint64_t(16) + 10ull * read32(A0 + 4) > header_bytes) goto none;
    D3 = read32(A0 + 8);
    if (D3 == 0) goto search;
    if (int32_t(D3) > 0) {
        COUNT(3);
        if (uint64_t(16) + 10ull * read32(A0 + 4) + 4ull * D3 > header_bytes) goto none;
        D2 = 0;
      LOOP(check);
        COUNT(4);
        if (uint64_t(read32(A0 + 16 + 10 * read32(A0 + 4) + 4 * D2)) + 4 > header_bytes) goto none;
        D2 += 1;
        if (int32_t(D2) < int32_t(D3)) AGAIN(check);
        COUNT(1);
        D2 = 0;
      LOOP(relocate);
        COUNT(6);
        {
            const uint32_t at = A0 + read32(A0 + 16 + 10 * read32(A0 + 4) + 4 * D2);
            write32(at, read32(at) + A0);
        }
        D2 += 1;
        if (int32_t(D2) < int32_t(D3)) AGAIN(relocate);
    }
    COUNT(1);
    write32(A0 + 8, 0);
search:
    COUNT(4);
    D0 = A0;
    D1 = saved_d1(m_find);
    if (read32(A0 + 12) != 0) {
        CALL(bumper_find_item_by_name);
    } else {
        CALL(bumper_find_item_by_key);
    }
    COUNT(2);
    if (D0 == 0) goto none;
    COUNT(2);
    D0 = A0 + read32(D0 + 4);
    goto done;
none:
    COUNT(1);
    D0 = 0;
done:
    COUNT(3);
    leave_keeping_d0(m_find);
    RTS();
END_ROUTINE(bumper_find_item)

// The bounded binary search of both lookups: A0 = block, D2 = index, D3 =
// step, D4 = misses, D5 = n, D6 = the wanted key or name. `ORDER` sets D0 to
// the comparison of the entry with the wanted one (negative, 0, positive);
// by name it calls bumper_compare, so it is a statement with a resume point.
#define QV_DIRECTORY_SEARCH(ORDER_FIRST, ORDER_AGAIN)                   \
    COUNT(6);                                                           \
    A0 = saved_d0(m_search);                                              \
    D6 = saved_d1(m_search);                                              \
    D5 = read32(A0 + 4);                                                \
    D2 = uint32_t(int32_t(D5) / 2);                                     \
    D3 = uint32_t(int32_t(D2) / 2);                                     \
    if (D3 == 0) D3 = 1;                                                \
    D4 = 0;                                                             \
  LOOP(probe);                                                          \
    COUNT(3);                                                           \
    if (int32_t(D2) < 0 || int32_t(D2) >= int32_t(D5)) goto none;       \
    ORDER_FIRST;                                                        \
    COUNT(2);                                                           \
    if (D0 == 0) {                                                      \
        COUNT(2);                                                       \
        D0 = A0 + 16 + 10 * D2;                                         \
        goto done;                                                      \
    }                                                                   \
    COUNT(2);                                                           \
    if (D4 == 3) goto none;                                             \
    ORDER_AGAIN;                                                        \
    COUNT(3);                                                           \
    if (int32_t(D0) < 0) D2 += D3;                                      \
    else D2 -= D3;                                                      \
    if (int32_t(D3) < 2) D4 += 1;                                       \
    else D3 = alu_asr_l(D3, 1);                                         \
    AGAIN(probe);                                                       \
none:                                                                   \
    COUNT(1);                                                           \
    D0 = 0;                                                             \
done:                                                                   \
    COUNT(3);                                                           \
    leave_keeping_d0(m_search);                                         \
    RTS()

namespace {
// The entry's key against the wanted one, signed: -1, 0, 1.
uint32_t key_order(uint32_t block, uint32_t index, uint32_t wanted) {
    const int32_t key = int32_t(read32(block + 16 + 10 * index));
    return key < int32_t(wanted) ? 0xFFFFFFFFu : key == int32_t(wanted) ? 0 : 1;
}
}  // namespace

// (block, key): the directory entry's address, or 0.
ROUTINE(bumper_find_item_by_key)
    COUNT(4);
    QV_BLOCK_ENTER(m_search, 64);
    QV_DIRECTORY_SEARCH(D0 = key_order(A0, D2, D6), (void)0);
END_ROUTINE(bumper_find_item_by_key)

// (block, name): the directory entry's address, or 0. The order is asked of
// bumper_compare twice, once for equality and once for the direction.
ROUTINE(bumper_find_item_by_name)
    COUNT(4);
    QV_BLOCK_ENTER(m_search, 68);
    QV_DIRECTORY_SEARCH((D0 = A0 + read32(A0 + 16 + 10 * D2), D1 = D6); CALL(bumper_compare),
                        (D0 = A0 + read32(A0 + 16 + 10 * D2), D1 = D6); CALL(bumper_compare));
END_ROUTINE(bumper_find_item_by_name)

// (signal, records; channel mask, audio mask, type, &cursor): a zeroed PCB
// with its three lists, carved at the cursor or from the kernel; 0 on failure.
ROUTINE(bumper_make_pcb)
    COUNT(4);
    QV_BLOCK_ENTER(m_make, 84);
    COUNT(3);
    A1 = a5_frame_arg(4);
    if (read32(A1) == 0) {
        COUNT(3);
        D0 = pcb_bytes;
        D1 = a5_frame_arg(3);
        CALL(bumper_alloc_video_memory);
        COUNT(2);
        if (D0 == 0) goto done;
        A0 = D0;
    } else {
        COUNT(3);
        A0 = read32(A1);
        write32(A1, A0 + pcb_bytes);
    }
    COUNT(4);
    D0 = A0;
    D1 = 0;
    push_args({pcb_bytes});
    CALL(bumper_memset);
    COUNT(10);
    A7 += 4;
    write16(A0 + 2, uint16_t(saved_d0(m_make)));
    write32(A0 + 4, saved_d1(m_make));
    write32(A0 + 8, a5_frame_arg(1));
    write16(A0 + 12, uint16_t(a5_frame_arg(2)));
    write32(A0 + 14, A0 + 26);
    write32(A0 + 18, A0 + 282);
    write32(A0 + 22, A0 + 154);
    D0 = A0;
done:
    COUNT(3);
    leave_keeping_d0(m_make);
    RTS();
END_ROUTINE(bumper_make_pcb)

// (signal, sectors; value, type, &cursor): a PCL and its buffer of sectors x
// 2,324 bytes; 0 on failure. A0 = the record, A1 = the buffer.
ROUTINE(bumper_make_pcl)
    COUNT(4);
    QV_BLOCK_ENTER(m_make, 68);
    COUNT(3);
    if (read32(a5_frame_arg(3)) == 0) {
        COUNT(3);
        D0 = pcl_bytes;
        D1 = a5_frame_arg(2);
        CALL(bumper_alloc_video_memory);
        COUNT(2);
        if (D0 == 0) goto done;
        A0 = D0;
    } else {
        COUNT(3);
        A0 = read32(a5_frame_arg(3));
        write32(a5_frame_arg(3), A0 + pcl_bytes);
    }
    COUNT(2);
    A1 = 0;
    if (int32_t(saved_d1(m_make)) > 0) {
        COUNT(3);
        D0 = saved_d1(m_make);
        D1 = sector_bytes;
        CALL(bumper_umul);
        COUNT(2);
        if (read32(a5_frame_arg(3)) == 0) {
            COUNT(2);
            D1 = a5_frame_arg(2);
            CALL(bumper_alloc_video_memory);
            COUNT(2);
            if (D0 == 0) goto done;
            A1 = D0;
        } else {
            COUNT(3);
            A1 = read32(a5_frame_arg(3));
            write32(a5_frame_arg(3), A1 + D0);
        }
    }
    COUNT(10);
    write8(A0 + 0, 0);
    write8(A0 + 2, 0);
    write8(A0 + 3, 0);
    write16(A0 + 4, uint16_t(saved_d0(m_make)));
    write32(A0 + 6, 0);
    write32(A0 + 10, A1);
    write32(A0 + 14, saved_d1(m_make));
    write32(A0 + 18, a5_frame_arg(1));
    write32(A0 + 24, 0);
    D0 = A0;
done:
    COUNT(3);
    leave_keeping_d0(m_make);
    RTS();
END_ROUTINE(bumper_make_pcl)

// (size, type): F$SRqCMem of size + 4 rounded up to 16, the total in its
// first long; the address after it, or 0.
ROUTINE(bumper_alloc_video_memory)
    COUNT(4);
    QV_BLOCK_ENTER(m_find, 72);
    COUNT(4);
    D2 = (saved_d0(m_find) + 19) & ~15u;
    D0 = D2;
    D1 = saved_d1(m_find);
    CALL(bumper_srqcmem);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(2);
    write32(D0, D2);
    D0 += 4;
done:
    COUNT(3);
    leave_keeping_d0(m_find);
    RTS();
END_ROUTINE(bumper_alloc_video_memory)

// (address): F$SRtMem of a block from bumper_alloc_video_memory; 0 or -1.
ROUTINE(bumper_free_memory)
    COUNT(4);
    QV_BLOCK_ENTER(m_find, 72);
    COUNT(4);
    A0 = saved_d0(m_find) - 4;
    D0 = read32(A0);
    D1 = A0;
    CALL(bumper_srtmem);
    COUNT(2);
    D0 = D0 == minus_one ? minus_one : 0;
    leave_keeping_d0(m_find);
    RTS();
END_ROUTINE(bumper_free_memory)
