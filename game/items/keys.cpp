// check_for_key(cell, playfield): 0 when the door of that cell and playfield
// is in door_keys and its key flag is clear, else 1.
// open_up_area(area, show): marks the area open; with show, and the area not
// open before, scrolls the overworld map to its hotspot rectangle. An area
// number outside 11 to 22 has no index and changes nothing.
#include "game/items/keys.h"

#include "game/lib/globals.h"

ROUTINE(check_for_key)
    COUNT(3);
    save_registers(reg_d7);
    D7 = 0;
  LOOP(rows);
    COUNT(2);
    if (D7 >= door_keys.size()) goto open;
    COUNT(4);
    if (saved_arg(reg_d7, 2) != door_keys[D7].playfield || saved_arg(reg_d7, 1) != door_keys[D7].cell)
        goto next_row;
    COUNT(3);
    push_args({door_keys[D7].key_flag});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto open;
    COUNT(1);
    D0 = 0;
    goto done;
  next_row:
    COUNT(2);
    D7 += 1;
    AGAIN(rows);
  open:
    COUNT(1);
    D0 = 1;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(check_for_key)

ROUTINE(open_up_area)
    COUNT(5);
    save_registers(reg_d7);
    D7 = sign_extend16(saved_arg(reg_d7, 1) - first_area);
    if (D7 >= area_hotspot_index.size()) goto done;
    COUNT(3);
    D7 = area_hotspot_index[D7];
    if (area_flags[D7] == 1) goto mark;
    COUNT(2);
    if (saved_arg(reg_d7, 2) == 0) goto mark;
    COUNT(7);
    A0 = hotspots.element_address(hotspot_size * D7);
    push_args({read16(A0 + hotspot_left), read16(A0 + hotspot_top), read16(A0 + hotspot_width),
               read16(A0 + hotspot_height)});
    CALL(set_new_map);
    COUNT(1);
    A7 += 16;
  mark:
    COUNT(1);
    area_flags[D7] = 1;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(open_up_area)
