// Map cells: cell (x, y) is the byte at pf_map + y * pf_map_width + x, over
// the flat array (no border: x - 1 at column 0 is the last cell of the row
// above). Every cell is read and written through the guest accessors.
#include "game/playfield/map_cells.h"

#include "game/lib/globals.h"

namespace {

// The cell codes that set block_info fields.
enum CellCode : uint32_t {
    cell_step = 1,
    cell_hero_step = 3,
    cell_ground_5 = 5,
    cell_ground_8 = 8,
    cell_exit = 12,
    cell_ground_14 = 14,
    cell_20 = 20,
    cell_climbable = 25,
    cell_step_28 = 28,
    cell_ground_31 = 31,
    cell_slide_left = 37,
    cell_ladder = 48,
    cell_53 = 53,
    cell_wall = 57,
    cell_74 = 74,
    cell_marker_77 = 77,
    cell_marker_79 = 79,
    cell_hazard = 82,
    cell_marker_84 = 84,
    cell_slide_right = 86,
    cell_marker_89 = 89,
    cell_marker_91 = 91,
    cell_93 = 93,
    cell_marker_94 = 94,
};

// A side cell of a 12 that vetoes the hero's exit zone.
bool vetoes_exit(uint32_t cell) { return cell == cell_53 || cell == cell_93 || cell == cell_20 || cell == cell_hero_step; }

void set_flag_long(uint32_t record, uint32_t field) { write32(record + field, 1); }
void set_flag(uint32_t record, uint32_t field) { write8(record + field, 1); }

}  // namespace

// D0 = y * pf_map_width (lib_mul32), then the byte at pf_map + D0 + x.
ROUTINE(old_get_sprite_block)
    COUNT(3);
    D0 = arg(2);
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(5);
    A0 = pf_map + D0 + arg(1);
    D0 = read8(A0);
    RTS();
END_ROUTINE(old_get_sprite_block)

// A2 = the record, D7 = the cell; for a 12 under the hero, D5 = the side
// cells' x offset (-1, then +1) and D6 their y offset (-1, 0, +1).
ROUTINE(get_sprite_block)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2);
    A2 = frame_arg(3);
    push_args({frame_arg(1), frame_arg(2)});
    CALL(old_get_sprite_block);
    COUNT(21);
    A7 += 8;
    D7 = D0;
    write32(A2 + block_info::slide_left, 0);
    write32(A2 + block_info::slide_right, 0);
    write32(A2 + block_info::ladder, 0);
    write32(A2 + block_info::climbable, 0);
    for (uint32_t field = block_info::step; field < block_info::written; field++) write8(A2 + field, 0);

    COUNT(5);
    switch (D7) {
    case cell_step:
    case cell_step_28:
        COUNT(3);
        set_flag(A2, block_info::step);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_hero_step:
        COUNT(2);
        if (A2 != hero_block_info.address()) goto done;
        COUNT(3);
        set_flag(A2, block_info::step);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_ground_5:
        COUNT(3);
        set_flag(A2, block_info::ground_5);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_ground_8:
        COUNT(3);
        set_flag(A2, block_info::ground_8);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_exit:
        COUNT(2);
        if (A2 == hero_block_info.address()) goto side_cells;
        COUNT(2);
        set_flag(A2, block_info::exit_zone);
        goto done;
    case cell_ground_14:
        COUNT(3);
        set_flag(A2, block_info::ground_14);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_20:
        COUNT(2);
        set_flag(A2, block_info::cell_20);
        goto done;
    case cell_climbable:
        COUNT(2);
        set_flag_long(A2, block_info::climbable);
        goto done;
    case cell_ground_31:
        COUNT(3);
        set_flag(A2, block_info::ground_31);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_slide_left:
        COUNT(3);
        set_flag(A2, block_info::wall);
        set_flag_long(A2, block_info::slide_left);
        goto done;
    case cell_ladder:
        COUNT(2);
        set_flag_long(A2, block_info::ladder);
        goto done;
    case cell_53:
        COUNT(2);
        set_flag(A2, block_info::cell_53);
        goto done;
    case cell_wall:
        COUNT(2);
        set_flag(A2, block_info::wall);
        goto done;
    case cell_74:
        COUNT(4);
        set_flag(A2, block_info::cell_74);
        set_flag(A2, block_info::step);
        set_flag(A2, block_info::ground);
        goto done;
    case cell_marker_77:
    case cell_marker_79:
    case cell_marker_84:
    case cell_marker_89:
    case cell_marker_91:
    case cell_marker_94:
        COUNT(2);
        set_flag(A2, block_info::marker);
        goto done;
    case cell_hazard:
        COUNT(2);
        set_flag(A2, block_info::hazard);
        goto done;
    case cell_slide_right:
        COUNT(3);
        set_flag(A2, block_info::wall);
        set_flag_long(A2, block_info::slide_right);
        goto done;
    case cell_93:
        COUNT(2);
        set_flag(A2, block_info::cell_93);
        goto done;
    default:
        COUNT(2);
        set_flag(A2, block_info::free);
        goto done;
    }

    // The hero's 12: the first side cell that is 53, 93, 20 or 3 leaves the
    // record all 0.
  side_cells:
    COUNT(1);
    D5 = uint32_t(-1);
  LOOP(side_column);
    COUNT(1);
    D6 = uint32_t(-1);
  LOOP(side_row);
    COUNT(7);
    push_args({frame_arg(1) + D5, frame_arg(2) + D6});
    CALL(old_get_sprite_block);
    COUNT(9);
    A7 += 8;
    if (vetoes_exit(D0)) goto done;
    COUNT(3);
    D6 += 1;
    if (int32_t(D6) <= 1) AGAIN(side_row);
    COUNT(3);
    D5 += 2;
    if (int32_t(D5) <= 1) AGAIN(side_column);
    COUNT(1);
    set_flag(A2, block_info::exit_zone);

  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(get_sprite_block)

// The writers and restorers: A0 the cell, A1 the save area, D1 the cells
// left, tested before each cell; a count of 0 (or below) touches nothing.

ROUTINE(restore_sprite_blocks)
    COUNT(4);
    link_a6(0);
    D0 = frame_arg(2);
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(6);
    A0 = pf_map + D0 + frame_arg(1);
    A1 = frame_arg(4);
    D1 = frame_arg(3);
  LOOP(cells);
    COUNT(2);
    if (int32_t(D1) <= 0) goto done;
    COUNT(3);
    D1 -= 1;
    write8(A0, read8(A1));
    A0 += 1;
    A1 += 1;
    AGAIN(cells);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(restore_sprite_blocks)

ROUTINE(write_sprite_blocks)
    COUNT(4);
    link_a6(0);
    D0 = frame_arg(2);
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(6);
    A0 = pf_map + D0 + frame_arg(1);
    A1 = frame_arg(4);
    D1 = frame_arg(3);
  LOOP(cells);
    COUNT(2);
    if (int32_t(D1) <= 0) goto done;
    COUNT(4);
    D1 -= 1;
    write8(A1, read8(A0));
    A1 += 1;
    write8(A0, uint8_t(frame_arg(5)));
    A0 += 1;
    AGAIN(cells);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(write_sprite_blocks)

ROUTINE(write_vert_blocks)
    COUNT(4);
    link_a6(0);
    D0 = frame_arg(2);
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(6);
    A0 = pf_map + D0 + frame_arg(1);
    A1 = frame_arg(4);
    D1 = frame_arg(3);
  LOOP(cells);
    COUNT(2);
    if (int32_t(D1) <= 0) goto done;
    COUNT(5);
    D1 -= 1;
    write8(A1, read8(A0));
    A1 += 1;
    write8(A0, uint8_t(frame_arg(5)));
    A0 += pf_map_width;
    AGAIN(cells);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(write_vert_blocks)

ROUTINE(restore_vert_blocks)
    COUNT(4);
    link_a6(0);
    D0 = frame_arg(2);
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(6);
    A0 = pf_map + D0 + frame_arg(1);
    A1 = frame_arg(4);
    D1 = frame_arg(3);
  LOOP(cells);
    COUNT(2);
    if (int32_t(D1) <= 0) goto done;
    COUNT(4);
    D1 -= 1;
    write8(A0, read8(A1));
    A1 += 1;
    A0 += pf_map_width;
    AGAIN(cells);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(restore_vert_blocks)
