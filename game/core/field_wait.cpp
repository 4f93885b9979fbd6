// The field wait, the plane-A page flip and the ICF writer.
#include "game/core/field_wait.h"

#include "game/lib/globals.h"

ROUTINE(wait_for_line_event)
    COUNT(3);
    line_event = 0;
  LABEL(test, wait_for_line_event_test_at);
    COUNT(2);
    if (line_event == 0) {
        SKIP_IDLE_PASSES(test);   // only a signal handler at a yield changes what it tests
        AGAIN(test);
    }
    COUNT(2);
    D0 = 0;
    RTS();
END_ROUTINE(wait_for_line_event)

// Line 2 of the plane-A head continues with the page not shown.
ROUTINE(flip_A)
    COUNT(3);
    link_a6(0);
    COUNT(page_A == 0 ? 6 : 7);
    push_args({video_path, lct_A_head, 2, page_A == 0 ? uint32_t(lct_A1) : uint32_t(lct_A0), 0});
    CALL(dc_llnk);
    COUNT(9);
    A7 += 20;
    D0 = 1u - uint32_t(page_A);
    page_A = D0;
    unlink_a6();
    RTS();
END_ROUTINE(flip_A)

// set_icf(lct, plane, level): line 0, column 1 of the LCT.
ROUTINE(set_icf)
    COUNT(4);
    link_a6(0);
    if (frame_arg(2) == 0) {
        COUNT(2);
        D0 = icf_A_instruction;
    } else {
        COUNT(1);
        D0 = icf_B_instruction;
    }
    COUNT(10);
    D1 = frame_arg(3) & 63;
    D0 |= D1;
    push_args({video_path, frame_arg(1), 0, 1, D0});
    CALL(dc_write_lct_instr);
    COUNT(3);
    unlink_a6();
    RTS();
END_ROUTINE(set_icf)
