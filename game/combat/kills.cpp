// kill_sprite, kill_sprite_noflash, check_for_restart, get_water_of_life.
#include "game/combat/kills.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/core/cheats.h"

// (slot 0 to 20). With the invincibility cheat on, the hero's kill is taken
// back (his damage, the kill and the hazard that caused it) and the routine
// returns at once.
ROUTINE(kill_sprite)
    COUNT(2);
    if (invincibility_cheat && arg(1) == 0) {
        slot_damage[0] = 0;
        hero_killed = 0;
        hero_hazard_cell = 0;
        RTS();
    }
    COUNT(5);
    D0 = arg(1);
    slot_alive[D0] = 0;
    slot_killed_flash[D0] = 1;
    if (D0 != 0) goto done;
    COUNT(1);
    hero_killed = 1;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(kill_sprite)

// (slot 1 to 20).
ROUTINE(kill_sprite_noflash)
    COUNT(4);
    D0 = arg(1);
    slot_alive[D0] = 0;
    slot_killed_quiet[D0] = 1;
    RTS();
END_ROUTINE(kill_sprite_noflash)

// (slot 1 to 20). Lives 1: the enemy stays dead; 0: it comes back every
// time; n: it comes back n - 1 times.
ROUTINE(check_for_restart)
    COUNT(5);
    link_a6(0);
    save_registers(reg_a2);
    A2 = slot_info[frame_arg(1)] + sprite_info::lives_left;
    D0 = read8(A2);
    if (D0 != 1) goto restarts;
    COUNT(3);
    write8(A2, 0);
    slot_alive[frame_arg(1)] = 0;
    goto done;
  restarts:
    COUNT(2);
    if (D0 == 0) goto restart;
    COUNT(1);
    write8(A2, uint8_t(D0 - 1));
  restart:
    COUNT(3);
    combat_state[frame_arg(1)] = 0;
    push_args({frame_arg(1)});
    CALL(reinit_sprite);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(3);
    restore_registers(reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(check_for_restart)

ROUTINE(get_water_of_life)
    COUNT(2);
    if (item_quantity[canteen_item] == 0) goto heal;
    COUNT(3);
    item_quantity[water_of_life_item] = 1;
    if (selected_tool != canteen_item) goto heal;
    COUNT(1);
    selected_tool = water_of_life_item;
  heal:
    COUNT(2);
    slot_damage[0] = 0;
    RTS();
END_ROUTINE(get_water_of_life)
