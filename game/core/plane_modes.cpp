// Plane order and the coding switch: one or a few display-control calls on
// the video path each.
#include "game/core/plane_modes.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t display_lines = 240;

}  // namespace

ROUTINE(plane_A_over_B)
    COUNT(7);
    link_a6(0);
    push_args({video_path, fct_A, plane_order_entry, plane_A_in_front});
    CALL(dc_write_fct_instr);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(plane_A_over_B)

ROUTINE(plane_B_over_A)
    COUNT(7);
    link_a6(0);
    push_args({video_path, fct_A, plane_order_entry, plane_B_in_front});
    CALL(dc_write_fct_instr);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(plane_B_over_A)

// Plane A to run-length pictures: the line-start column of both page LCTs
// gets the page buffer's display start on line 0 and no-operations on lines
// 1 to 239, so that each line continues where the one above ended. The table
// at plane_A_line_table is built once (A0 the entry, D0 the DBRA counter) and
// its entry 0 changed for page 1.
ROUTINE(set_fctA_rl7)
    COUNT(7);
    link_a6(0);
    push_args({video_path, fct_A, display_parameters_entry, rl7_parameters});
    CALL(dc_write_fct_instr);
    COUNT(6);
    A7 += 16;
    A0 = plane_A_line_table;
    write32(A0, display_start(plane_A_buf0));
    A0 += 4;
    D0 = display_lines - 2;
  LOOP(noops);
    COUNT(2);
    write32(A0, display_nop_instruction);
    A0 += 4;
    if (dbra(D0)) AGAIN(noops);
    COUNT(9);
    push_args({video_path, lct_A0, 0, 0, display_lines, 1, plane_A_line_table});
    CALL(dc_write_lct);
    COUNT(13);
    A7 += 28;
    write32(plane_A_line_table, display_start(plane_A_buf1));
    push_args({video_path, lct_A1, 0, 0, display_lines, 1, plane_A_line_table});
    CALL(dc_write_lct);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(set_fctA_rl7)

// Plane A back to CLUT7 pixels with a display start on every line.
ROUTINE(set_fctA_clut7)
    COUNT(7);
    link_a6(0);
    push_args({video_path, fct_A, display_parameters_entry, clut7_parameters});
    CALL(dc_write_fct_instr);
    COUNT(2);
    A7 += 16;
    CALL(reinit_lct_A);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(set_fctA_clut7)

// Plane B to run-length pictures, as set_fctA_rl7 with the first 240 entries
// of the playfield line table as the work table.
ROUTINE(set_fctB_rl7)
    COUNT(7);
    link_a6(0);
    push_args({video_path, fct_B, display_parameters_entry, rl7_parameters});
    CALL(dc_write_fct_instr);
    COUNT(6);
    A7 += 16;
    A0 = pf_line_table;
    write32(A0, display_start(plane_B_buf0));
    A0 += 4;
    D0 = display_lines - 2;
  LOOP(noops);
    COUNT(2);
    write32(A0, display_nop_instruction);
    A0 += 4;
    if (dbra(D0)) AGAIN(noops);
    COUNT(9);
    push_args({video_path, lct_B0, 0, 0, display_lines, 1, pf_line_table});
    CALL(dc_write_lct);
    COUNT(13);
    A7 += 28;
    write32(pf_line_table, display_start(plane_B_buf1));
    push_args({video_path, lct_B1, 0, 0, display_lines, 1, pf_line_table});
    CALL(dc_write_lct);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(set_fctB_rl7)

// Line 2 of the plane-A head continues with the page anim_page_A does not
// name; D0 = the new anim_page_A.
ROUTINE(animation_flip_A)
    COUNT(3);
    link_a6(0);
    COUNT(anim_page_A == 0 ? 6 : 7);
    push_args({video_path, lct_A_head, 2, anim_page_A == 0 ? uint32_t(lct_A1) : uint32_t(lct_A0), 0});
    CALL(dc_llnk);
    COUNT(9);
    A7 += 20;
    D0 = 1u - uint32_t(anim_page_A);
    anim_page_A = D0;
    unlink_a6();
    RTS();
END_ROUTINE(animation_flip_A)
