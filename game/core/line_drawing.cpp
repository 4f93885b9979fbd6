// Line drawing. Registers while drawing: A0 the write address, D6 the colour,
// D7 the pixels left (16-bit, DBRA), A1 the step along the major axis, A2 the
// step along the minor axis, D2 the accumulator (one pixel = 64), D3 the
// step threshold.
#include "game/core/line_drawing.h"

#include <utility>

#include "game/lib/globals.h"

namespace {

constexpr uint16_t saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 | reg_a2 |
                           reg_a3 | reg_a4 | reg_a5 | reg_a6;
constexpr uint32_t stride = 416;
constexpr uint32_t one_pixel = 64;
constexpr uint32_t divide_pc = 0x100530;   // the DIVU.W, named in a division fault

}  // namespace

ROUTINE(draw_line)
    COUNT(13);
    {
        uint32_t x0 = arg(1), y0 = arg(2), x1 = arg(3), y1 = arg(4), colour = arg(5);
        save_registers(saved);
        A0 = text_buffer + (y0 & 0xFFFFu) * stride + x0;
        D6 = colour;
        D2 = x0;
        D3 = y0;
        D4 = x1;
        D5 = y1;
    }
    COUNT(2);
    if (D2 == D4) {
        if (D3 == D5) {
            COUNT(1);
            write8(A0, uint8_t(D6));
            goto done;
        }
        COUNT(2);
        if (int32_t(D3) < int32_t(D5)) {
            D7 = D5 - D3;
            A1 = stride;
        } else {
            D7 = D3 - D5;
            A1 = uint32_t(-int32_t(stride));
        }
        goto vertical;
    }
    if (D3 == D5) {
        COUNT(3);
        if (int32_t(D2) < int32_t(D4)) {
            D7 = D4 - D2;
            goto rightwards;
        }
        D7 = D2 - D4;
        goto leftwards;
    }
    // Sloped: D4 = dx, D5 = dy, A1/A2 the steps along x and y for now.
    if (int32_t(D3) > int32_t(D5)) {
        COUNT(6);
        D5 = D3 - D5;
        A2 = uint32_t(-int32_t(stride));
    } else {
        COUNT(5);
        D5 = D5 - D3;
        A2 = stride;
    }
    COUNT(2);
    if (int32_t(D2) < int32_t(D4)) {
        COUNT(4);
        D4 = D4 - D2;
        A1 = 1;
    } else {
        COUNT(5);
        D4 = D2 - D4;
        A1 = 0xFFFFFFFFu;
    }
    COUNT(7);
    if (D4 >= D5) {
        D7 = D4;
        D3 = D4 << 6;
        alu_divu_w(3, D5, divide_pc);
    } else {
        D7 = D5;
        D3 = D5 << 6;
        alu_divu_w(3, D4, divide_pc);
        std::swap(A1, A2);
    }
    D3 &= 0xFFFFu;
    D2 = 0;
  LOOP(sloped);
    write8(A0, uint8_t(D6));
    A0 += A1;
    D2 += one_pixel;
    if (int32_t(D2) >= int32_t(D3)) {
        COUNT(8);
        D2 -= D3;
        A0 += A2;
    } else {
        COUNT(6);
    }
    if (dbra(D7)) AGAIN(sloped);
    goto done;
  LOOP(vertical);
    COUNT(3);
    write8(A0, uint8_t(D6));
    A0 += A1;
    if (dbra(D7)) AGAIN(vertical);
    goto done;
  LOOP(rightwards);
    COUNT(2);
    write8(A0, uint8_t(D6));
    A0 += 1;
    if (dbra(D7)) AGAIN(rightwards);
    goto done;
  LOOP(leftwards);
    COUNT(3);
    write8(A0, uint8_t(D6));
    A0 -= 1;
    if (dbra(D7)) AGAIN(leftwards);
  done:
    COUNT(2);
    restore_registers(saved);
    RTS();
END_ROUTINE(draw_line)
