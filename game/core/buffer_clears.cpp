// Clears, erases and the rectangle save and restore of the 8-bit pixel
// buffers. Every byte goes through the guest accessors.
#include "game/core/buffer_clears.h"

#include "game/lib/globals.h"

namespace {

constexpr uint32_t sprite_stride = 416;
constexpr uint32_t map_stride = 704;

// Start of an erase: buffer + 4 × x + the row offset of line 4 × y.
uint32_t erase_start(uint32_t x, uint32_t y, uint32_t buffer) {
    return buffer + 4u * x + row_offset_entry(row_offsets, 4u * y);
}

}  // namespace

// A buffer cleared in `pass_count` passes of `bytes` zero bytes from the
// argument; `count` is the set-up's count.
#define CLEAR_BUFFER(count, pass_count, bytes) \
    COUNT(count);                              \
    {                                          \
        uint32_t buffer = arg(1);              \
        save_registers(reg_a0);                \
        A0 = buffer;                           \
    }                                          \
    D0 = (pass_count);                         \
    D1 = 0;                                    \
  LOOP(passes);                                \
    COUNT(3);                                  \
    guest_fill(A0, 0, (bytes));                \
    A0 += (bytes);                             \
    if (count_down(D0)) AGAIN(passes);         \
    COUNT(2);                                  \
    restore_registers(reg_a0);                 \
    RTS()

ROUTINE(clear_buffer_384x240)
    CLEAR_BUFFER(16, 1920, 48);
END_ROUTINE(clear_buffer_384x240)

ROUTINE(clear_buffer_416x240)
    CLEAR_BUFFER(12, 3120, 32);
END_ROUTINE(clear_buffer_416x240)

#undef CLEAR_BUFFER

// A0 image, A1 dest, A2 save area, D2 gap to the next dest row, D3 longs per
// row, D1 rows, D0 longs left in the row.
ROUTINE(blit_rect_save_704)
    COUNT(13);
    {
        uint32_t image = arg(1), dest = arg(2), save = arg(3), width = arg(4), height = arg(5);
        save_registers(reg_d2 | reg_d3 | reg_a2);
        A0 = image;
        A1 = dest;
        A2 = save;
        D3 = width >> 2;
        D2 = map_stride - width;
        D1 = height;
    }
  LOOP(rows);
    COUNT(1);
    set_word(D0, D3);
  LOOP(longs);
    COUNT(3);
    write32(A2, read32(A1));
    A2 += 4;
    write32(A1, read32(A0));
    A0 += 4;
    A1 += 4;
    if (count_down(D0)) AGAIN(longs);
    COUNT(2);
    A1 += D2;
    if (count_down(D1)) AGAIN(rows);
    COUNT(2);
    restore_registers(reg_d2 | reg_d3 | reg_a2);
    RTS();
END_ROUTINE(blit_rect_save_704)

// A0 saved block, A1 dest, D2 gap, D3 longs per row, D1 rows, D0 longs left.
ROUTINE(restore_rect_704)
    COUNT(12);
    {
        uint32_t dest = arg(1), saved = arg(2), width = arg(3), height = arg(4);
        save_registers(reg_d2 | reg_d3);
        A1 = dest;
        A0 = saved;
        D3 = width >> 2;
        D2 = map_stride - width;
        D1 = height;
    }
  LOOP(rows);
    COUNT(1);
    set_word(D0, D3);
  LOOP(longs);
    COUNT(2);
    write32(A1, read32(A0));
    A0 += 4;
    A1 += 4;
    if (count_down(D0)) AGAIN(longs);
    COUNT(2);
    A1 += D2;
    if (count_down(D1)) AGAIN(rows);
    COUNT(2);
    restore_registers(reg_d2 | reg_d3);
    RTS();
END_ROUTINE(restore_rect_704)

// The fixed-size erases: `row_count` rows of `width` zero bytes at (x, y), A0 the
// row, D0 the rows left, D1 the row offset; `count` is the set-up's count.
#define ERASE_BLOCK(count, row_count, width)              \
    COUNT(count);                                         \
    {                                                     \
        uint32_t x = arg(1), y = arg(2), buffer = arg(3); \
        save_registers(reg_a0);                           \
        D1 = row_offset_entry(row_offsets, 4u * y);       \
        A0 = erase_start(x, y, buffer);                   \
    }                                                     \
    D0 = (row_count) - 1;                                 \
  LOOP(rows);                                             \
    COUNT(3);                                             \
    guest_fill(A0, 0, (width));                           \
    A0 += sprite_stride;                                  \
    if (dbra(D0)) AGAIN(rows);                            \
    COUNT(2);                                             \
    restore_registers(reg_a0);                            \
    RTS()

ROUTINE(erase_block_32x32)
    ERASE_BLOCK(19, 32, 32);
END_ROUTINE(erase_block_32x32)

ROUTINE(erase_sprite_area)
    COUNT(7);
    if (arg(5) == 0) {
        COUNT(2);
        RTS();
    }
    COUNT(17);
    {
        uint32_t x = arg(1), y = arg(2), buffer = arg(3), line_offset = arg(4), rows_minus_one = arg(5);
        save_registers(reg_a0);
        D1 = row_offset_entry(row_offsets, 4u * y);
        A0 = erase_start(x, y, buffer) + line_offset;
        D0 = rows_minus_one;
    }
  LOOP(rows);
    COUNT(5);
    guest_fill(A0, 0, 36);
    guest_fill(A0 + 36, 0, 36);
    A0 += sprite_stride;
    if (dbra(D0)) AGAIN(rows);
    COUNT(2);
    restore_registers(reg_a0);
    RTS();
END_ROUTINE(erase_sprite_area)

ROUTINE(erase_block_16x16)
    ERASE_BLOCK(15, 16, 16);
END_ROUTINE(erase_block_16x16)

ROUTINE(erase_block_16x4)
    ERASE_BLOCK(15, 4, 16);
END_ROUTINE(erase_block_16x4)

#undef ERASE_BLOCK
