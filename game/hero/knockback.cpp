// handle_knockback runs first in every hero frame. Slide cells cancel the
// push; in a thrust, on the rope, in a jump or fall and on a climb the count
// runs down without moving the hero.
#include "game/hero/knockback.h"

#include "game/hero/hero_images.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"

namespace {

constexpr uint8_t action_knocked_back = 16;

bool in_a_special_state() {
    return hero_thrusting != 0 || hero_on_rope != 0 || hero_jumping != 0 || hero_falling != 0 ||
           hero_on_ladder != 0 || hero_on_climbable != 0;
}

}  // namespace

ROUTINE(handle_knockback)
    COUNT(5);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    if (hero_slide_left() != 0 || hero_slide_right != 0) goto cancel;
    COUNT(2);
    if (slot_knockback[0] > 0) goto push_right;
    COUNT(2);
    if (slot_knockback[0] < 0) goto push_left;

    // The count has run out: the return to standing, once after a push.
    COUNT(2);
    if (hero_was_knocked == 0) goto done;
    COUNT(8);
    hero_was_knocked = 0;
    if (in_a_special_state()) goto done;
    COUNT(2);
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(5);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
    goto done;

  cancel:
    COUNT(2);
    slot_knockback[0] = 0;
    goto done;

  push_right:
    COUNT(6);
    if (in_a_special_state()) goto right_counted;
    COUNT(3);
    if (current_hero_action_id() == action_knocked_back) goto right_step;
    COUNT(2);
    push_args({action_knocked_back});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
  right_step:
    COUNT(4);
    push_args({0, 1, 0});
    CALL(move_1_block);
    COUNT(2);
    A7 += 12;
    hero_was_knocked = 1;
  right_counted:
    COUNT(2);
    slot_knockback[0] -= 1;
    goto done;

  push_left:
    COUNT(6);
    if (in_a_special_state()) goto left_counted;
    COUNT(3);
    if (current_hero_action_id() == action_knocked_back) goto left_step;
    COUNT(2);
    push_args({action_knocked_back});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
  left_step:
    COUNT(4);
    push_args({0, uint32_t(-1), 0});
    CALL(move_1_block);
    COUNT(2);
    A7 += 12;
    hero_was_knocked = 1;
  left_counted:
    COUNT(2);
    slot_knockback[0] += 1;

  done:
    COUNT(1);
    RTS();
END_ROUTINE(handle_knockback)
