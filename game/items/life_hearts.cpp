// The life hearts: the number of containers from the story flags, the hero's
// damage, the refill animation and the row of hearts on a plane A page.
#include "game/items/playfield_tools.h"
#include "game/core/cheats.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t base_hearts = 3;
constexpr uint32_t heart_full = 0;
constexpr uint32_t heart_half = 1;
constexpr uint32_t refill_fields = 20;

}  // namespace

// life_hearts = 3 plus one per experience 151, 152, 153 that is set.
ROUTINE(set_life_hearts)
    COUNT(4);
    life_hearts = base_hearts;
    push_args({151});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) life_hearts += 1;
    COUNT(2);
    push_args({152});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) life_hearts += 1;
    COUNT(2);
    push_args({153});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) life_hearts += 1;
    COUNT(1);
    RTS();
END_ROUTINE(set_life_hearts)

// hero_hit(damage): with the invincibility cheat on, an RTS that leaves the
// return address in D0; otherwise the damage, held at the limit
// 2 x life_hearts, where the hero dies unless undying.
ROUTINE(hero_hit)
    COUNT(2);
    D0 = 0;
    if (invincibility_cheat) {
        D0 = pop32();
        return D0;
    }
    COUNT(6);
    slot_damage[0] = slot_damage[0] + int32_t(arg(1));
    D0 = uint32_t(life_hearts) * 2;
    if (int32_t(D0) > slot_damage[0]) RTS();
    COUNT(2);
    if ((undying_flag & 1) == 0) goto dies;
    COUNT(2);
    slot_damage[0] = 0;
    RTS();
  dies:
    COUNT(3);
    slot_damage[0] = int32_t(D0);
    push_args({0});
    CALL(kill_sprite);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(hero_hit)

// D5 = half hearts to fill, D6 = half hearts drawn, D7 = heart index, D4 =
// fields left before the next heart.
ROUTINE(restore_life)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    slot_damage[0] = 0;
    D5 = uint32_t(life_hearts) * 2 - uint32_t(slot_damage[0]);
    D7 = 0;
    D6 = 0;
  LOOP(hearts);
    COUNT(3);
    if (int32_t(D6) >= int32_t(D5 - 1)) goto done;
    COUNT(2);
    push_args({sound_touch});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    push_args({heart_full, D7, page0_offset});
    CALL(draw_heart);
    COUNT(3);
    A7 += 12;
    push_args({heart_full, D7, page1_offset});
    CALL(draw_heart);
    COUNT(3);
    A7 += 12;
    D7 += 1;
    D4 = refill_fields;
  LOOP(fields);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(2);
    if (count_down(D4)) AGAIN(fields);
    COUNT(2);
    D6 += 2;
    AGAIN(hearts);
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(restore_life)

// draw_life_hearts(page): D5 = half hearts left, D6 = half hearts drawn,
// D7 = heart index; full hearts first, then a half heart for an odd rest.
ROUTINE(draw_life_hearts)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    D5 = uint32_t(life_hearts) * 2 - uint32_t(slot_damage[0]);
    D7 = 0;
    D6 = 0;
  LOOP(full);
    COUNT(3);
    if (int32_t(D6) >= int32_t(D5 - 1)) goto half;
    COUNT(2);
    push_args({heart_full, D7, frame_arg(1)});
    CALL(draw_heart);
    COUNT(4);
    A7 += 12;
    D7 += 1;
    D6 += 2;
    AGAIN(full);
  half:
    COUNT(3);
    if (D6 != D5 - 1) goto done;
    COUNT(3);
    if (int32_t(D6) >= int32_t(uint32_t(life_hearts) * 2 - 1)) goto done;
    COUNT(2);
    push_args({heart_half, D7, frame_arg(1)});
    CALL(draw_heart);
    COUNT(1);
    A7 += 12;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(draw_life_hearts)

// draw_heart(kind, index, page): the picture routine tool_images[kind] with
// x = 4 x heart_columns[index], y = 4 x heart_row, the page and row_offsets;
// D0.w = 4 x kind and A0 the routine at the call.
ROUTINE(draw_heart)
    COUNT(12);
    link_a6(0);
    set_word(D0, sign_extend16(frame_arg(1)) * 4);
    A0 = read32(tool_images.address() + sign_extend16(D0));
    D1 = sign_extend16(frame_arg(2)) * 4;
    push_args({read32(heart_columns.address() + D1) * 4, uint32_t(heart_row) * 4, draw_buffer + frame_arg(3),
               row_offsets});
    CALL_GUEST(A0);
    COUNT(3);
    picture_return("heart picture", int16_t(frame_arg(1)), A6);
    unlink_a6();
    RTS();
END_ROUTINE(draw_heart)

// erase_life_hearts(page): the 16 x 16 block of every container, D7 = index.
ROUTINE(erase_life_hearts)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7);
    D7 = 0;
  LOOP(hearts);
    COUNT(2);
    if (int32_t(D7) >= life_hearts) goto done;
    COUNT(3);
    push_args({read32(heart_columns.address() + 4 * D7), uint32_t(heart_row), draw_buffer + frame_arg(1)});
    CALL(erase_block_16x16);
    COUNT(2);
    A7 += 12;
    D7 += 1;
    AGAIN(hearts);
  done:
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(erase_life_hearts)
