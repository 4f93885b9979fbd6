// The kills still pending when the hero dies: items, experiences and events
// of every dead enemy settled at once. D7 = the slot, A3 = its definition.
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/routines.h"

namespace {

constexpr uint32_t last_enemy_slot = 20;
constexpr uint32_t kill_cause_burst = 99;
constexpr int32_t deaths_before_last = 2;

}  // namespace

ROUTINE(check_for_animations)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a3);
    D7 = 1;
  LOOP(slots);
    COUNT(3);
    if (slot_killed_flash[D7] == 0 && slot_killed_quiet[D7] == 0) goto next;
    COUNT(5);
    A3 = sprite_defs + (D7 - 1) * sprite_definition::size;
    if (read8(A3 + sprite_definition::item) == 0) goto experience;
    COUNT(5);
    push_args({read8(A3 + sprite_definition::item), uint32_t(slot_x[D7]), uint32_t(slot_y[D7])});
    CALL(leave_item);
    COUNT(1);
    A7 += 12;
  experience:
    COUNT(3);
    if (read8(A3 + sprite_definition::once_only) != 1 && read8(A3 + sprite_definition::once_only) != 2)
        goto event;
    COUNT(3);
    push_args({read8(A3 + sprite_definition::experience)});
    CALL(mark_experience);
    COUNT(1);
    A7 += 4;
  event:
    COUNT(2);
    if (slot_killed_quiet[D7] != 0) goto next;
    COUNT(4);
    push_args({pf_number, D7, kill_cause_burst});
    CALL(start_anim);
    COUNT(3);
    A7 += 12;
    if (pending_animation < 0) goto next;
    COUNT(1);
    CALL(stop_music);
    COUNT(2);
    push_args({uint32_t(pending_animation)});
    CALL(play_animation);
    COUNT(4);
    A7 += 4;
    pending_animation = -1;
    if (int32_t(frame_arg(1)) >= deaths_before_last) goto hearts;
    COUNT(2);
    push_args({current_music});
    CALL(start_music);
    COUNT(1);
    A7 += 4;
  hearts:
    COUNT(2);
    if (heart_gained == 0) goto cleared;
    COUNT(1);
    life_hearts += 1;
  cleared:
    COUNT(3);
    heart_gained = 0;
    anim_flag = 0;
    wake_slots_request = 0;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 <= last_enemy_slot) AGAIN(slots);
    COUNT(3);
    restore_registers(reg_d7 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(check_for_animations)
