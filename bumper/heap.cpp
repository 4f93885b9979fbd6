// The intro program's heap: a circular, address-ordered free list of 8-byte
// units over kernel areas, first fit from a roving pointer, allocations cut
// from the top of the block found; the areas in a list of their own, highest
// first, merged when adjacent and returned when wholly free.
#include "bumper/heap.h"

#include "bumper/frame.h"
#include "bumper/globals.h"
#include "game/lib/c_library.h"

namespace {

uint32_t end_of(uint32_t block) { return block + alu_lsl_l(clib_units_of(block), 3); }
uint32_t bytes_to_units(uint32_t bytes) { return alu_lsr_l(bytes + 7, 3); }

constexpr uint16_t m_d1 = reg_d1;
constexpr uint16_t m_malloc = reg_d1 | reg_d2 | reg_a1 | reg_a2;
constexpr uint16_t m_area = reg_d1 | reg_a0 | reg_a1 | reg_a2;
constexpr uint16_t m_insert = reg_d1 | reg_d2 | reg_a0 | reg_a1;
constexpr uint16_t m_core = reg_d1 | reg_d2 | reg_a0;

}  // namespace

// (size): the caller's bytes after a {tag, units} header, or 0.
ROUTINE(bumper_alloc)
    COUNT(4);
    bumper_enter(m_d1);
    D1 = D0;
    if (D0 == 0) goto done;
    COUNT(2);
    D0 += 8;
    CALL(bumper_malloc);
    COUNT(1);
    if (D0 == 0) goto done;
    COUNT(4);
    write32(D0 + 4, clib_units_for(D1));
    write32(D0, clib_block_tag);
    D0 += 8;
done:
    COUNT(3);
    bumper_leave(m_d1);
    RTS();
END_ROUTINE(bumper_alloc)

// (size): (size + 7) / 8 units without header, or 0. D2 = units, A1 = prev, A2 = p.
ROUTINE(bumper_malloc)
    COUNT(5);
    bumper_enter(m_malloc);
    D2 = bytes_to_units(D0);
    if (bumper_heap_freep == 0) {
        COUNT(1);
        CALL(bumper_heap_unit);
    }
    COUNT(2);
    A1 = bumper_heap_freep;
    A2 = clib_next_of(A1);
  LOOP(search);
    COUNT(3);
    if (clib_units_of(A2) >= D2) {
        if (clib_units_of(A2) == D2) {
            COUNT(3);
            write32(A1, clib_next_of(A2));
            D0 = A2;
        } else {
            COUNT(5);
            write32(A2 + 4, clib_units_of(A2) - D2);
            D0 = end_of(A2);
        }
        COUNT(1);
        bumper_heap_freep = A1;
        goto done;
    }
    COUNT(2);
    if (A2 == bumper_heap_freep) {
        COUNT(3);
        D0 = D2;
        CALL(bumper_heap_grow);
        COUNT(2);
        if (D0 == 0) goto done;
        COUNT(2);
        A1 = D0;
        A2 = clib_next_of(A1);
        AGAIN(search);
    }
    COUNT(3);
    A1 = A2;
    A2 = clib_next_of(A2);
    AGAIN(search);
done:
    COUNT(3);
    bumper_leave(m_malloc);
    RTS();
END_ROUTINE(bumper_malloc)

// The first allocation: the circle's roving pointer and the unit counts.
ROUTINE(bumper_heap_unit)
    COUNT(5);
    bumper_enter(m_d1);
    bumper_heap_freep = uint32_t(bumper_heap_base.address());
    D0 = 124;
    D1 = 4;
    CALL(bumper_setsys);
    COUNT(6);
    if (int32_t(D0) < 0) D0 += 7;   // toward zero
    D0 = alu_asr_l(D0, 3);
    if (D0 > uint32_t(bumper_heap_unit_size)) bumper_heap_unit_size = D0;
    bumper_heap_release_units = bumper_heap_unit_size;
    bumper_heap_grow_units = bumper_heap_unit_size;
    D0 = bumper_heap_unit_size;
    COUNT(3);
    bumper_leave(m_d1);
    RTS();
END_ROUTINE(bumper_heap_unit)

// (units): a new kernel area, its free memory in the circle; D0 = freep or 0.
ROUTINE(bumper_heap_grow)
    COUNT(6);
    bumper_enter(m_core);
    D0 += 1;
    if (D0 < uint32_t(bumper_heap_grow_units)) D0 = bumper_heap_grow_units;
    D0 = alu_lsl_l(D0, 3);
    CALL(bumper_srqmem);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(4);
    A0 = D0;
    write32(A0 + 4, alu_lsr_l(bumper_last_srqmem_size, 3));
    CALL(bumper_heap_add_area);
    COUNT(4);
    D0 = A0 + 8;
    D1 = bumper_last_srqmem_size - 8;
    CALL(bumper_heap_insert);
    COUNT(1);
    D0 = bumper_heap_freep;
done:
    COUNT(3);
    bumper_leave(m_core);
    RTS();
END_ROUTINE(bumper_heap_grow)

// (area): into the area list, merged with an area it touches.
// A0 = the area, D1 = its end, A1 = previous record, A2 = current area.
ROUTINE(bumper_heap_add_area)
    COUNT(5);
    bumper_enter(m_area);
    A0 = D0;
    D1 = end_of(A0);
    A1 = uint32_t(bumper_heap_areas.address());
    A2 = clib_next_of(A1);
  LOOP(walk);
    COUNT(2);
    if (A2 == 0) {
        COUNT(2);
        write32(A1, A0);
        write32(A0, 0);
        goto done;
    }
    COUNT(2);
    if (D1 == A2) {
        COUNT(6);
        write32(A0, clib_next_of(A2));
        write32(A0 + 4, clib_units_of(A0) + clib_units_of(A2));
        write32(A1, A0);
        D0 = A2;
        D1 = 8;
        CALL(bumper_heap_insert);
        goto done;
    }
    COUNT(2);
    if (end_of(A2) == A0) {
        COUNT(4);
        write32(A2 + 4, clib_units_of(A2) + clib_units_of(A0));
        D0 = A0;
        D1 = 8;
        CALL(bumper_heap_insert);
        goto done;
    }
    COUNT(1);
    if (A2 < A0) {
        COUNT(2);
        write32(A0, A2);
        write32(A1, A0);
        goto done;
    }
    COUNT(3);
    A1 = A2;
    A2 = clib_next_of(A2);
    AGAIN(walk);
done:
    COUNT(3);
    bumper_leave(m_area);
    RTS();
END_ROUTINE(bumper_heap_add_area)

// (address): a block from bumper_alloc back to the heap; anything else is ignored.
ROUTINE(bumper_free)
    COUNT(4);
    bumper_enter(m_d1);
    if (D0 == 0 || (D0 & 1)) goto done;
    COUNT(2);
    D0 -= 8;
    if (read32(D0) != clib_block_tag) goto done;
    COUNT(2);
    D1 = alu_lsl_l(read32(D0 + 4), 3);
    CALL(bumper_free_core);
done:
    COUNT(3);
    bumper_leave(m_d1);
    RTS();
END_ROUTINE(bumper_free)

// (block, size): into the circle when an area owns it; a wholly free area goes back.
ROUTINE(bumper_free_core)
    COUNT(4);
    bumper_enter(m_core);
    A0 = D0;
    D2 = D1;
    CALL(bumper_heap_owns);
    COUNT(1);
    if (D0 == 0) goto done;
    COUNT(3);
    D0 = A0;
    D1 = D2;
    CALL(bumper_heap_insert);
    COUNT(1);
    if (D0 == 0) goto done;
    COUNT(1);
    CALL(bumper_heap_release);
done:
    COUNT(3);
    bumper_leave(m_core);
    RTS();
END_ROUTINE(bumper_free_core)

// (block, size): 1 when the block lies inside one area. D1 = its end, A0 = area.
ROUTINE(bumper_heap_owns)
    COUNT(4);
    bumper_enter(reg_d1 | reg_a0);
    if (bumper_heap_freep == 0 || D0 == 0 || (D0 & 1)) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(3);
    D1 = D0 + ((D1 + 7) & ~7u);
    A0 = bumper_heap_areas;
  LOOP(areas);
    COUNT(2);
    if (A0 == 0) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(3);
    if (D0 > A0 && D1 <= end_of(A0)) {
        COUNT(1);
        D0 = 1;
        goto done;
    }
    COUNT(2);
    A0 = clib_next_of(A0);
    AGAIN(areas);
done:
    COUNT(3);
    bumper_leave(reg_d1 | reg_a0);
    RTS();
END_ROUTINE(bumper_heap_owns)

// (block, size): into the circle, merged with both neighbours; D0 = the
// block now holding it when it has at least release_units - 1 units, else 0.
// A0 = block, D2 = its units, A1 = p.
ROUTINE(bumper_heap_insert)
    COUNT(4);
    bumper_enter(m_insert);
    A0 = D0;
    D2 = bytes_to_units(D1);
    A1 = bumper_heap_freep;
  LOOP(find);
    COUNT(4);
    if (A1 < A0 && A0 < clib_next_of(A1)) goto placed;
    COUNT(3);
    if (A1 >= clib_next_of(A1) && (A0 > A1 || A0 < clib_next_of(A1))) goto placed;
    COUNT(2);
    A1 = clib_next_of(A1);
    AGAIN(find);
placed:
    COUNT(3);
    if (A0 + alu_lsl_l(D2, 3) == clib_next_of(A1)) {
        COUNT(3);
        write32(A0 + 4, D2 + clib_units_of(clib_next_of(A1)));
        write32(A0, clib_next_of(clib_next_of(A1)));
    } else {
        COUNT(2);
        write32(A0 + 4, D2);
        write32(A0, clib_next_of(A1));
    }
    COUNT(2);
    if (end_of(A1) == A0) {
        COUNT(3);
        write32(A1 + 4, clib_units_of(A1) + clib_units_of(A0));
        write32(A1, clib_next_of(A0));
        A0 = A1;
    } else {
        COUNT(1);
        write32(A1, A0);
    }
    COUNT(4);
    bumper_heap_freep = A1;
    D0 = clib_units_of(A0) >= uint32_t(bumper_heap_release_units) - 1 ? A0 : 0;
    bumper_leave(m_insert);
    RTS();
END_ROUTINE(bumper_heap_insert)

// (free block): when it is all of an area's free memory, the area leaves
// both lists and goes back to the kernel. A0 = f, A1 = previous, A2 = area.
ROUTINE(bumper_heap_release)
    COUNT(4);
    bumper_enter(m_area);
    A0 = D0;
    if (clib_units_of(A0) + 1 != read32(A0 - 4)) goto done;
    COUNT(2);
    A1 = uint32_t(bumper_heap_areas.address());
    A2 = clib_next_of(A1);
  LOOP(area);
    COUNT(2);
    if (A2 == 0) goto done;
    COUNT(1);
    if (A2 == A0 - 8) goto found;
    COUNT(2);
    A1 = A2;
    A2 = clib_next_of(A2);
    AGAIN(area);
found:
    COUNT(2);
    write32(A1, clib_next_of(A2));
    A1 = bumper_heap_freep;
  LOOP(predecessor);
    COUNT(2);
    if (clib_next_of(A1) != A0) {
        A1 = clib_next_of(A1);
        AGAIN(predecessor);
    }
    COUNT(5);
    if (bumper_heap_freep == A0) bumper_heap_freep = A1;
    write32(A1, clib_next_of(A0));
    D0 = alu_lsl_l(clib_units_of(A2), 3);
    D1 = A2;
    CALL(bumper_srtmem);
done:
    COUNT(3);
    bumper_leave(m_area);
    RTS();
END_ROUTINE(bumper_heap_release)
