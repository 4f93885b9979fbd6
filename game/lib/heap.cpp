// Heap of the game library.
#include "game/lib/heap.h"

#include "game/lib/c_library.h"
#include "game/lib/globals.h"

namespace {
uint32_t end_of(uint32_t block) { return block + 8u * clib_units_of(block); }
// heap_areas entries, from the first (A5-368) down to the last (A5-616).
uint32_t first_area() { return heap_areas.address() + 8u * 31u; }
uint32_t last_area() { return heap_areas.address(); }
constexpr uint16_t m_malloc = reg_d2 | reg_a2 | reg_a3;
constexpr uint16_t release_saved = reg_a2 | reg_a3 | reg_a4;
}  // namespace

// D2 = units wanted, A2 = prev, A3 = the block examined.
ROUTINE(lib_malloc)
    COUNT(4);
    if (arg(1) == 0) {
        COUNT(3);
        D0 = 0;
        RTS();
    }
    COUNT(6);
    save_registers(m_malloc);
    D2 = clib_units_for(saved_arg(m_malloc, 1));
    if (heap_freep == 0) {
        COUNT(4);
        heap_freep = uint32_t(heap_base.address());
        write32(heap_arena.address(), heap_base.address());
        write32(heap_arena.address() + 4, heap_arena_units);
    }
    A2 = heap_freep;
    A3 = clib_next_of(A2);
  LOOP(examine);
    COUNT(6);
    if (clib_units_of(A3) >= D2) goto found;
    if (A3 != heap_freep) goto step;
    COUNT(6);
    push_args({D2});
    CALL(heap_morecore);
    A7 += 4;
    if (D0 == 0) {
        COUNT(5);
        restore_registers(m_malloc);
        RTS();
    }
    A3 = D0;
  step:
    A2 = A3;
    A3 = clib_next_of(A3);
    AGAIN(examine);
  found:
    if (clib_units_of(A3) == D2) {
        write32(A2, clib_next_of(A3));
    } else {
        COUNT(3);
        write32(A3 + 4, clib_units_of(A3) - D2);
        A3 = end_of(A3);
        write32(A3 + 4, D2);
    }
    COUNT(9);
    write32(A3, heap_tag);
    heap_freep = A2;
    D0 = A3 + 8;
    restore_registers(m_malloc);
    RTS();
END_ROUTINE(lib_malloc)

// Kernel memory for at least n units, in 512-unit (4 KB) steps; A2 = the area.
ROUTINE(heap_morecore)
    COUNT(15);
    save_registers(reg_a2);
    push_args({((saved_arg(reg_a2, 1) + 511u) & ~511u) * 8u});
    CALL(lib_srqmem);
    A7 += 4;
    if (D0 == minus_one) {
        COUNT(4);
        D0 = 0;
        restore_registers(reg_a2);
        RTS();
    }
    COUNT(7);
    A2 = D0;
    write32(A2 + 4, last_srqmem_size / 8u);
    write32(A2, heap_tag);
    push_args({A2});
    CALL(heap_record_area);
    A7 += 4;
    if (D0 == 0) {
        COUNT(8);
        push_args({last_srqmem_size, A2});
        CALL(lib_srtmem);
        A7 += 8;
        D0 = 0;
        restore_registers(reg_a2);
        RTS();
    }
    COUNT(12);
    push_args({A2 + 8});
    CALL(heap_insert_free);
    A7 += 4;
    D0 = heap_freep;
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(heap_morecore)

// A0 = the new area, A1 = the entry tested.
ROUTINE(heap_record_area)
    COUNT(5);
    A0 = arg(1);
    A1 = first_area();
  LOOP(entry);
    if (read32(A1) == 0) {
        COUNT(10);
        write32(A1, A0);
        write32(A1 + 4, clib_units_of(A0));
        D0 = A0;
        RTS();
    }
    if (read32(A1) == end_of(A0)) {
        COUNT(16);
        write32(A1, A0);
        write32(A1 + 4, read32(A1 + 4) + clib_units_of(A0));
        D0 = A0;
        RTS();
    }
    if (read32(A1) + 8u * read32(A1 + 4) == A0) {
        COUNT(20);
        write32(A1 + 4, read32(A1 + 4) + clib_units_of(A0));
        D0 = A0;
        RTS();
    }
    COUNT(16);
    A1 -= 8;
    if (A1 >= last_area()) AGAIN(entry);
    COUNT(5);
    D0 = 0;
    RTS();
END_ROUTINE(heap_record_area)

ROUTINE(lib_free)
    COUNT(6);
    if (heap_freep == 0) RTS();
    COUNT(2);
    if (arg(1) == 0) RTS();
    COUNT(5);
    push_args({arg(1)});
    CALL(heap_owns);
    A7 += 4;
    if (D0 == 0) RTS();
    COUNT(6);
    push_args({arg(1)});
    CALL(heap_insert_free);
    A7 += 4;
    if (D0 == 0) RTS();
    COUNT(3);
    push_args({D0});
    CALL(heap_release_areas);
    A7 += 4;
    RTS();
END_ROUTINE(lib_free)

// A0 = the address, A1 = the entry tested.
ROUTINE(heap_owns)
    A0 = arg(1);
    if (A0 >= heap_arena.address() && A0 < heap_areas.address()) {
        COUNT(17);
        goto tag;
    }
    COUNT(13);
    A1 = first_area();
  LOOP(entry);
    if (read32(A1) == 0) {
        COUNT(6);
    } else if (read32(A1) > A0) {
        COUNT(8);
    } else if (read32(A1) + 8u * read32(A1 + 4) < A0) {
        COUNT(13);
    } else {
        COUNT(15);
        if (A0 >= heap_areas.address()) COUNT(3);
        goto tag;
    }
    A1 -= 8;
    if (A1 >= last_area()) AGAIN(entry);
    if (A0 >= heap_areas.address()) COUNT(5);
    D0 = 0;
    RTS();
  tag:
    D0 = read32(A0 - 8) == heap_tag ? 1u : 0u;
    RTS();
END_ROUTINE(heap_owns)

// A0 = bp, A1 = p; D1 = p.next while searching, D0 = the merged block.
ROUTINE(heap_insert_free)
    COUNT(32);
    A0 = arg(1) - 8;
    A1 = heap_freep;
  LOOP(find);
    D1 = clib_next_of(A1);
    if (A0 > A1 && A0 < D1) goto insert;
    if (A1 >= D1 && (A0 > A1 || A0 < D1)) {
        COUNT(A0 > A1 ? 6 : 5);
        goto insert;
    }
    if (A1 < A0) COUNT(11);
    else if (D1 <= A0) COUNT(5);
    else COUNT(10);
    A1 = D1;
    AGAIN(find);
  insert:
    if (end_of(A0) == clib_next_of(A1)) {
        COUNT(5);
        write32(A0 + 4, clib_units_of(A0) + clib_units_of(clib_next_of(A1)));
        write32(A0, clib_next_of(clib_next_of(A1)));
    } else {
        write32(A0, clib_next_of(A1));
    }
    if (end_of(A1) == A0) {
        COUNT(4);
        write32(A1 + 4, clib_units_of(A1) + clib_units_of(A0));
        write32(A1, clib_next_of(A0));
        D0 = A1;
    } else {
        write32(A1, A0);
        D0 = A0;
    }
    heap_freep = A1;
    if (clib_units_of(D0) >= heap_release_min) {
        COUNT(1);
    } else {
        D0 = 0;
    }
    RTS();
END_ROUTINE(heap_insert_free)

// A2 = the cursor entry, A3 = bp, A4 = its predecessor, then the remainder.
ROUTINE(heap_release_areas)
    COUNT(9);
    save_registers(release_saved);
    A3 = saved_arg(release_saved, 1);
    A2 = heap_release_cursor;
  LOOP(scan);
    if (A3 >= read32(A2) && end_of(A3) < read32(A2) + 8u * read32(A2 + 4)) {
        COUNT(13);
        heap_release_cursor = A2;
        goto done;
    }
    if (read32(A2) == A3 && clib_units_of(A3) >= read32(A2 + 4)) goto release;
    COUNT(read32(A2) > A3 ? 13 : 23);
    A2 -= 8;
    if (A2 < last_area()) A2 = first_area();
    if (A2 == heap_release_cursor) goto done;
    AGAIN(scan);
  release:
    COUNT(47);
    A4 = heap_freep;
  LOOP(walk);
    if (clib_next_of(A4) != A3) {
        COUNT(3);
        A4 = clib_next_of(A4);
        AGAIN(walk);
    }
    if (heap_freep == A3) {
        COUNT(4);
        heap_freep = A4;
    }
    if (clib_units_of(A3) == read32(A2 + 4)) {
        write32(A4, clib_next_of(A3));
        A4 = 0;
    } else {
        COUNT(13);
        A1 = A3 + 8u * read32(A2 + 4);
        write32(A4, A1);
        write32(A1 + 4, clib_units_of(A3) - read32(A2 + 4));
        write32(A1, clib_next_of(A3));
        A4 = A1;
    }
    push_args({read32(A2 + 4) * 8u, A3});
    CALL(lib_srtmem);
    A7 += 8;
    write32(A2, 0);
    write32(A2 + 4, 0);
    if (A4 == 0) goto done;
    push_args({A4});
    CALL(heap_release_areas);
    A7 += 4;
  done:
    restore_registers(release_saved);
    RTS();
END_ROUTINE(heap_release_areas)
