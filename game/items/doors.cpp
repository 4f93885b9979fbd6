// can_open_door(door, playfield): every door while all_unlocked is set;
// otherwise check_for_key decides, and a locked door shows the locked sign on
// the page shown now and waits for a button. D7 = the answer.
#include "game/core/buffer_layout.h"
#include "game/lib/globals.h"

ROUTINE(can_open_door)
    COUNT(2);
    if (all_unlocked == 0) goto ask;
    COUNT(2);
    D0 = 1;
    RTS();
  ask:
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7);
    push_args({frame_arg(1), frame_arg(2)});
    CALL(check_for_key);
    COUNT(4);
    A7 += 8;
    D7 = D0 & 0xFF;
    if (D7 != 0) goto done;
    COUNT(2);
    D0 = page_A;
    D1 = plane_A_page_size;
    CALL(lib_mul32);
    COUNT(3);
    D0 += plane_A_head_size;
    push_args({D0});
    CALL(bring_up_locked_sign);
    COUNT(1);
    A7 += 4;
    CALL(wait_for_button_press_music);
    COUNT(1);
    pointer_buttons = 0;
  done:
    COUNT(4);
    D0 = D7;
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(can_open_door)
