// A rise is jump_rise_steps[hero_jump_step] units a frame, each after a
// ceiling test; a directed frame then moves 2 units sideways (steps 0 and 1)
// or 1 (steps 2 and 3), each after a slope and wall test.
#include "game/hero/jumps.h"

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr int8_t rise_steps = 4;
constexpr int8_t big_fall_first_step = 9;

bool field_long(uint32_t offset) { return read32(hero_block_info.address() + offset) != 0; }

void move_up() {
    hero_map_y -= 1;
    hero_view_y -= 1;
    slot_y[0] -= 1;
}

bool facing_right_now() { return read32(hero_sprite_info.address() + sprite_info::direction) == facing_right; }

// The rise ends when a ceiling stops it.
void stopped_by_ceiling() {
    hero_jumping = 0;
    hero_falling = 1;
    slot_macro_index[0] = 1;
}

}  // namespace

// The rise of one frame, D6 = n: ends at `risen`.
#define JUMP_RISE(head, risen)                                                                \
    COUNT(1);                                                                                 \
    D6 = 1;                                                                                   \
    LOOP(head);                                                                               \
    COUNT(3);                                                                                 \
    if (int32_t(D6) > jump_rise_steps[uint32_t(int32_t(hero_jump_step))]) goto risen;         \
    COUNT(3);                                                                                 \
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1), hero_block_info.address()});   \
    CALL(get_sprite_block);                                                                   \
    COUNT(3);                                                                                 \
    A7 += 12;                                                                                 \
    if (hero_blocked != 0) {                                                                  \
        COUNT(4);                                                                             \
        stopped_by_ceiling();                                                                 \
        goto risen;                                                                           \
    }                                                                                         \
    COUNT(7);                                                                                 \
    move_up();                                                                                \
    hero_step_request = 1;                                                                    \
    D6 += 1;                                                                                  \
    AGAIN(head)

// The stick direction takes the latched one for the rest of the frame.
ROUTINE(jump_up)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d6);
    write32(frame_arg(1), read32(frame_arg(1) + 4));
    JUMP_RISE(rise, risen);
  risen:
    COUNT(5);
    D0 = read32(frame_arg(1));
    if (D0 == 2 || D0 == 1) goto right;
    COUNT(4);
    if (D0 == 6 || D0 == 7) goto left;
    COUNT(1);
    goto next_step;
  right:
    COUNT(2);
    push_args({1});
    CALL(jump_up_dir);
    COUNT(2);
    A7 += 4;
    goto next_step;
  left:
    COUNT(2);
    push_args({uint32_t(-1)});
    CALL(jump_up_dir);
    COUNT(1);
    A7 += 4;
  next_step:
    COUNT(2);
    if (hero_jumping == 0) goto done;
    COUNT(3);
    hero_jump_step += 1;
    if (hero_jump_step != rise_steps) goto done;
    COUNT(4);
    hero_jumping = 0;
    hero_falling = 1;
    hero_jump_step = rise_steps - 1;
    slot_macro_index[0] = 1;
  done:
    COUNT(3);
    restore_registers(reg_d6);
    unlink_a6();
    RTS();
END_ROUTINE(jump_up)

// D7 = dx, D6 = the units left.
ROUTINE(jump_up_dir)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    D7 = frame_arg(1);
    push_args({action_directed_jump});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    D6 = hero_jump_step >= 2 ? 1 : 2;
  LOOP(unit);
    COUNT(2);
    if (hero_jumping == 0) goto done;
    COUNT(3);
    push_args({uint32_t(hero_map_x) + D7, uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(6);
    A7 += 12;
    if ((int32_t(D7) > 0 && field_long(block_info::slide_left)) || (int32_t(D7) < 0 && hero_slide_right != 0))
        goto slope;
    COUNT(2);
    if (hero_blocked != 0) goto wall;
    COUNT(2);
    push_args({D7});
    CALL(set_vorn_position_and_dir);
    COUNT(2);
    A7 += 4;
    if (count_down(D6)) AGAIN(unit);
    goto done;
  slope:
    COUNT(2);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(5);
    A7 += 4;
    hero_jumping = 0;
    hero_big_jump = 0;
    slot_macro_index[0] = 1;
    goto done;
  wall:
    COUNT(3);
    stopped_by_ceiling();
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(jump_up_dir)

// The jump action with its first image, and the big jump's states.
ROUTINE(init_big_jump)
    COUNT(2);
    push_args({action_jump});
    CALL(go_find_hero_action);
    COUNT(18);
    A7 += 4;
    slot_macro_index[0] = 0;
    {
        const uint32_t macro = read32(hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size +
                                      action_entry::macro);
        const uint32_t image = read16(macro + 2 * slot_macro_index[0]);
        slot_frame[0] = read32(slot_images + 4 * image);
    }
    hero_step_request = 1;
    hero_macro_started = 0;
    hero_jumping = 1;
    hero_jump_step = 0;
    hero_thrusting = 0;
    hero_big_jump = 1;
    hero_idle_frames = 0;
    RTS();
END_ROUTINE(init_big_jump)

// The rise while the step is below 4, always towards the facing side; the
// fall starts at step 9.
ROUTINE(big_jump_up)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d6);
    if (hero_jump_step >= rise_steps) goto sideways;
    JUMP_RISE(rise, sideways);
  sideways:
    COUNT(4);
    D0 = facing_right_now() ? 1 : uint32_t(-1);
    push_args({D0});
    CALL(jump_up_dir);
    COUNT(3);
    A7 += 4;
    if (hero_jumping != 1) goto ended;
    COUNT(3);
    hero_jump_step += 1;
    if (hero_jump_step != rise_steps) goto done;
    COUNT(4);
    hero_jumping = 0;
    hero_falling = 1;
    hero_jump_step = big_fall_first_step;
    slot_macro_index[0] = 1;
    goto done;
  ended:
    COUNT(1);
    hero_jump_step = big_fall_first_step;
  done:
    COUNT(5);
    hero_macro_started = 0;
    hero_idle_frames = 0;
    restore_registers(reg_d6);
    unlink_a6();
    RTS();
END_ROUTINE(big_jump_up)

// One falling frame towards the facing side; at most ten of them.
ROUTINE(big_jump_down)
    COUNT(6);
    hero_macro_started = 0;
    hero_idle_frames = 0;
    D0 = facing_right_now() ? 1 : uint32_t(-1);
    push_args({D0});
    CALL(check_map_while_jump_descent);
    COUNT(3);
    A7 += 4;
    if (hero_falling == 0) goto landed;
    COUNT(3);
    hero_jump_step -= 1;
    if (hero_jump_step != -1) goto done;
    COUNT(1);
    hero_falling = 0;
  landed:
    COUNT(4);
    hero_big_jump = 0;
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(8);
    A7 += 12;
    if (hero_cell_free != 0 || field_long(block_info::slide_left) || hero_slide_right != 0) goto done;
    COUNT(2);
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(3);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(big_jump_down)
