// init_combat, check_combat_box, check_box, check_riding_box, get_abs_x.
#include "game/combat/hit_boxes.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

struct Box {
    int32_t x0, y0, x1, y1;
};

Box read_box(uint32_t at) {
    return {read16_signed(at), read16_signed(at + 2), read16_signed(at + 4), read16_signed(at + 6)};
}

bool holds(const Box& b, int32_t x, int32_t y) { return !(x < b.x0 || y < b.y0 || x > b.x1 || y > b.y1); }

}  // namespace

// D0 = the slot.
ROUTINE(init_combat)
    COUNT(1);
    D0 = 1;
  LOOP(enemies);
    COUNT(7);
    combat_state[D0] = 0;
    slot_killed_flash[D0] = 0;
    slot_damage[D0] = 0;
    slot_hit_power[D0] = 0;
    slot_knockback[D0] = 0;
    D0 += 1;
    if (int32_t(D0) <= 20) AGAIN(enemies);
    COUNT(6);
    combat_state[0] = 0;
    slot_killed_flash[0] = 0;
    slot_hit_power[0] = 0;
    slot_knockback[0] = 0;
    combat_freeze = 0;
    CALL(init_enemy_projectiles);
    COUNT(1);
    RTS();
END_ROUTINE(init_combat)

// (box, mode, slot, direction): 1 when the hero's point lies in the box.
ROUTINE(check_combat_box)
    COUNT(2);
    if (no_combat == 0) goto test;
    COUNT(2);
    D0 = 0;
    RTS();
  test:
    COUNT(2);
    push_args({arg(1), arg(2), arg(3), arg(4)});
    CALL(check_box);
    COUNT(2);
    A7 += 16;
    RTS();
END_ROUTINE(check_combat_box)

ROUTINE(check_box)
    COUNT(24);
    {
        Box b = read_box(arg(1));
        uint32_t mode = arg(2), slot = arg(3), direction = arg(4);
        if (mode != box_absolute) {
            if ((mode == box_mirrored_facing_left && direction == facing_left) ||
                (mode == box_mirrored_facing_right && direction == facing_right)) {
                int32_t x0 = b.x0;
                b.x0 = -b.x1;
                b.x1 = -x0;
            }
            int32_t ox = slot_x[slot] + box_origin_x, oy = slot_y[slot] + box_origin_y;
            b = {b.x0 + ox, b.y0 + oy, b.x1 + ox, b.y1 + oy};
        }
        int32_t hx = slot_x[0] + hero_point_x + pf_x, hy = slot_y[0] + hero_point_y + pf_y;
        D0 = holds(b, hx, hy) ? 1 : 0;
    }
    RTS();
END_ROUTINE(check_box)

// (box, relative, slot): 1 when the hero's map position lies in the box.
ROUTINE(check_riding_box)
    COUNT(18);
    {
        Box b = read_box(arg(1));
        uint32_t slot = arg(3);
        if (arg(2) != 0) {
            int32_t ox = int32_t(read32(slot_position[slot] + sprite_position::map_x));
            int32_t oy = slot_y[slot] + box_origin_y;
            b = {b.x0 + ox, b.y0 + oy, b.x1 + ox, b.y1 + oy};
        }
        D0 = holds(b, hero_map_x, hero_map_y) ? 1 : 0;
    }
    RTS();
END_ROUTINE(check_riding_box)

// (mode, offset, x, direction) -> a playfield x; a mode outside 0 to 3 is
// the result itself.
ROUTINE(get_abs_x)
    COUNT(4);
    D0 = arg(1);
    if (int32_t(D0) < 0 || int32_t(D0) >= int32_t(abs_x_modes)) goto done;
    COUNT(3);
    D0 = read16_signed(abs_x_table_at + 2 * D0);
    JUMP(abs_x_base + D0);
  LABEL(absolute, abs_x_absolute_at);
    COUNT(2);
    D0 = arg(2);
    goto done;
  LABEL(plain, abs_x_plain_at);
    COUNT(4);
    D0 = arg(3) + uint32_t(box_origin_x) + arg(2);
    goto done;
  LABEL(unless_right, abs_x_unless_right_at);
    COUNT(5);
    D0 = arg(3) + uint32_t(box_origin_x);
    if (arg(4) == facing_right) D0 += arg(2);
    else D0 -= arg(2);
    goto done;
  LABEL(unless_left, abs_x_unless_left_at);
    COUNT(5);
    D0 = arg(3) + uint32_t(box_origin_x);
    if (arg(4) == facing_left) D0 += arg(2);
    else D0 -= arg(2);
  done:
    COUNT(1);
    RTS();
END_ROUTINE(get_abs_x)
