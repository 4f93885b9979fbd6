// move_type_6 lifts the deck, steps, carries the hero, turns at a track end
// and writes the deck back; move_type_5_or_6_1_block finds the one step along
// the track.
#include "game/enemies/platforms.h"

#include "game/enemies/riding_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "runtime/machine/log.h"

namespace {

// Runs one pass of a riding platform: a moving one takes a step along its track, with the hero if
// he rides, a waiting one counts down or stands until he comes, and both then advance their macro
// image. Between passes the deck lies in the map and the slot's riding_paths record holds the
// cells under it, so the record and sprite_position must match whenever the deck is lifted.
// hero_carried is kept between passes and decides whether a step may turn the hero to the
// platform's direction.
constexpr uint32_t floor_cell = 1;

// The arguments of restore_sprite_blocks for the deck of a platform at
// `position`, with the slot's save record.
void push_deck(uint32_t position, uint32_t slot) {
    // The four arguments take 16 bytes, which the caller drops from A7. At x 50, y 30 the deck is
    // columns 48 to 53 of row 29.
    push_args({uint32_t(map_x_of(position) - int32_t(deck_left)), uint32_t(map_y_of(position) - 1), deck_width,
               riding_paths + riding_record_size * slot});
}

void log_empty_macro(uint32_t slot) {
    if (log_first_time(empty_platform_macro_logged))
        log_message(1, "platform slot %u: its move macro ends at its first word; no macro step", slot);
}

// The map position and slot_x change by the same step, so the image stays with the platform. A
// step of -1 arrives as 0xFFFFFFFF, and the unsigned sum wraps to x - 1.
void move_x(uint32_t slot, uint32_t position, uint32_t step) {
    write32(position + sprite_position::map_x, read32(position + sprite_position::map_x) + step);
    slot_x[slot] += int32_t(step);
}
void move_y(uint32_t slot, uint32_t position, int32_t step) {
    write32(position + sprite_position::map_y, read32(position + sprite_position::map_y) + uint32_t(step));
    slot_y[slot] += step;
}

}  // namespace

bool empty_platform_macro_logged = false;

// (slot). D7 = the slot, D6 = the step's result, D5 = R (the hero rides),
// D4 = L (store R into hero_carried at the end), D3, D2 = the old map x and
// y; A2, A3, A4 = the slot's sprite_info, sprite_position and block_info.
ROUTINE(move_type_6)
    COUNT(11);
    link_a6(0);
    save_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    A4 = slot_block_info[D7];
    D4 = 1;
    D5 = 0;
    // On a rope D5 stays 0 without a box test, so the hero is neither carried nor able to start
    // the platform.
    if (hero_on_rope != 0) goto ridden;
    COUNT(2);
    push_args({uint32_t(riding_box.address()), 1, D7});
    CALL(check_riding_box);
    COUNT(2);
    A7 += 12;
    D5 = D0;
  ridden:
    COUNT(2);
    if (D5 != 1) goto moving;
    COUNT(1);
    hero_sprite_info_19 = 1;
  moving:
    COUNT(2);
    if (read8(A2 + type_6_info::moving) == 0) goto waiting;

    // The step, with the deck lifted out of the map.
    COUNT(1);
    // The deck has to come out first: it covers the cell ahead in row y - 1, and the track probes
    // would read deck code 3 there instead of the track.
    push_deck(A3, D7);
    CALL(restore_sprite_blocks);
    COUNT(6);
    A7 += 16;
    D3 = read32(A3 + sprite_position::map_x);
    D2 = read32(A3 + sprite_position::map_y);
    push_args({D7, read32(A2 + sprite_info::direction) == facing_left ? uint32_t(-1) : 1u});
    CALL(move_type_5_or_6_1_block);
    COUNT(3);
    A7 += 8;
    D6 = D0;
    if (D5 != 1) goto turn;

    // Carrying the hero.
    COUNT(2);
    // The block_info fields still hold the step's last probe. If that met a stop cell, the cell
    // above the new position becomes the hero's exit zone; it can be read only while the deck is
    // lifted.
    if (!field_set(A4, block_info::exit_zone)) goto carry;
    COUNT(2);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y) - 1});
    CALL(old_get_sprite_block);
    COUNT(2);
    A7 += 8;
    hero_exit_zone = uint8_t(D0);
  carry:
    COUNT(8);
    // The hero moves by what the platform really moved, as one step can follow a run of several
    // rows: from y 40 to 37, all three of his y values change by -3.
    D0 = read32(A3 + sprite_position::map_y) - D2;
    hero_map_y += int32_t(D0);
    hero_view_y += int32_t(D0);
    slot_y[0] += int32_t(D0);
    hero_map_x += int32_t(read32(A3 + sprite_position::map_x) - D3);
    // At a track end the hero shifts one cell towards the coming direction, unless he is in the
    // deck's last column on that side: at x 50 that is column 48 or 53.
    if (D6 != 1) goto latch;
    COUNT(2);
    if (read32(A2 + sprite_info::direction) != facing_right) goto push_right;
    COUNT(2);
    if (hero_map_x == map_x_of(A3) - 2) goto latch;
    COUNT(1);
    hero_map_x -= 1;
    goto latch;
  push_right:
    COUNT(2);
    if (hero_map_x == map_x_of(A3) + 3) goto latch;
    COUNT(1);
    hero_map_x += 1;
  latch:
    COUNT(2);
    // Only with hero_carried at 0 may the step turn the hero. On a floor cell D4 drops to 0, so
    // the flag stays 0 and the next carried step tests again.
    if (hero_carried != 0) goto place_hero;
    COUNT(2);
    push_args({uint32_t(int32_t(hero_map_x)), uint32_t(int32_t(hero_map_y))});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != floor_cell) goto face;
    COUNT(1);
    D4 = 0;
    goto place_hero;
  face:
    COUNT(1);
    hero_facing = read32(A2 + sprite_info::direction);
  place_hero:
    COUNT(6);
    hero_view_x = hero_map_x - pf_x;
    slot_x[0] = hero_view_x - (hero_facing == facing_left ? 9 : 8);
    hero_step_request = 1;

  turn:
    COUNT(2);
    if (D6 != 1) goto write_deck;
    COUNT(4);
    write8(A2 + type_6_info::moving, 0);
    // The stop lasts wait_reload passes, after which the platform leaves by itself. A reload of 0
    // makes it stand until the hero is in its riding box.
    write16(A2 + type_6_info::wait, read16(A2 + type_6_info::wait_reload));
    if (read32(A2 + sprite_info::direction) != facing_right) goto turn_right;
    COUNT(2);
    write32(A2 + sprite_info::direction, facing_left);
    slot_x[D7] = map_x_of(A3) - 9;
    goto write_deck;
  turn_right:
    COUNT(2);
    write32(A2 + sprite_info::direction, facing_right);
    slot_x[D7] = map_x_of(A3) - 8;
  write_deck:
    COUNT(2);
    // The deck goes back at the new place, and the record now holds the cells covered there, ready
    // for the next lift.
    push_args({uint32_t(map_x_of(A3) - int32_t(deck_left)), uint32_t(map_y_of(A3) - 1), deck_width,
               riding_paths + riding_record_size * D7, deck_cell});
    CALL(write_sprite_blocks);
    COUNT(2);
    A7 += 20;
    goto animate;

  waiting:
    COUNT(2);
    if (read16(A2 + type_6_info::wait) == 0) goto spent;
    COUNT(3);
    write16(A2 + type_6_info::wait, uint16_t(read16(A2 + type_6_info::wait) - 1));
    if (read16(A2 + type_6_info::wait) != 0) goto animate;
    COUNT(3);
    write8(A2 + type_6_info::moving, 1);
    // D4 goes to 0 as well, or the end of the pass would store D5 over the cleared flag and the
    // next step could not face the hero in the new direction.
    hero_carried = 0;
    D4 = 0;
    goto animate;
  spent:
    COUNT(2);
    if (D5 != 1) goto animate;
    COUNT(1);
    write8(A2 + type_6_info::moving, 1);

  animate:
    COUNT(5);
    slot_macro_index[D7] += 1;
    D0 = read16(slot_move_macro[D7] + 2 * slot_macro_index[D7]);
    // The index wraps at the end word: with two words before it, the indices shown run 1, 0, 1, 0.
    // A macro with the end word in first place has nothing to show and skips the image.
    if (D0 != move_macro_end) goto show;
    COUNT(3);
    slot_macro_index[D7] = 0;
    D0 = read16(slot_move_macro[D7]);
    if (D0 != move_macro_end) goto show;
    COUNT(1);
    log_empty_macro(D7);
    goto carried;
  show:
    COUNT(2);
    push_args({D7, read8(A2 + sprite_info::base_image), D0});
    CALL(get_new_macro_image);
    COUNT(1);
    A7 += 12;
  carried:
    COUNT(2);
    if (D4 != 1) goto done;
    COUNT(1);
    hero_carried = D5;
  done:
    COUNT(3);
    restore_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(move_type_6)

// (slot, s) -> D0 0 when the platform moved, 1 when no way was found. Each
// probe classifies one cell into the slot's block_info: +29 a track cell
// (20), +30 a stop cell (12). The runs of track cells up and down are
// followed for at most the map's row count. D7 = the slot, D6 = s, D5 = the
// rows left to follow; A3, A4 = the slot's sprite_position and block_info.
ROUTINE(move_type_5_or_6_1_block)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a3 | reg_a4);
    D7 = frame_arg(1);
    D6 = frame_arg(2);
    A3 = slot_position[D7];
    A4 = slot_block_info[D7];
    // The probes go from high to low: ahead and up, ahead, ahead and down, then straight down. The
    // first track or stop cell wins, so a rising track is taken before a level one. Each probe
    // overwrites block_info, so its fields are tested before the next call.
    push_args({read32(A3 + sprite_position::map_x) + D6, read32(A3 + sprite_position::map_y) - 1, A4});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (!field_set(A4, block_info::exit_zone)) goto climb;
    COUNT(3);
    move_x(D7, A3, D6);
    move_y(D7, A3, -1);
    goto moved;
  climb:
    COUNT(2);
    if (!field_set(A4, block_info::cell_20)) goto level;
    COUNT(1);
    D5 = pf_height_cells;
  LOOP(up);
    COUNT(4);
    move_y(D7, A3, -1);
    push_args({read32(A3 + sprite_position::map_x) + D6, read32(A3 + sprite_position::map_y) - 1, A4});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    D5 -= 1;
    // From (10, 20) with s 1 and track at (11, 19) and (11, 18) only, y falls to 18 in two rounds
    // and x then becomes 11, all in one call. D5 bounds a run that does not leave track cells.
    if (field_set(A4, block_info::cell_20) && int32_t(D5) > 0) AGAIN(up);
    COUNT(2);
    move_x(D7, A3, D6);
    goto moved;

  level:
    COUNT(2);
    push_args({read32(A3 + sprite_position::map_x) + D6, read32(A3 + sprite_position::map_y), A4});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (!field_set(A4, block_info::exit_zone) && !field_set(A4, block_info::cell_20)) goto below;
    COUNT(2);
    move_x(D7, A3, D6);
    goto moved;

  below:
    COUNT(2);
    push_args({read32(A3 + sprite_position::map_x) + D6, read32(A3 + sprite_position::map_y) + 1, A4});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (!field_set(A4, block_info::exit_zone)) goto descend;
    COUNT(3);
    move_x(D7, A3, D6);
    move_y(D7, A3, 1);
    goto moved;
  descend:
    COUNT(2);
    if (!field_set(A4, block_info::cell_20)) goto under;
    COUNT(1);
    D5 = pf_height_cells;
  LOOP(down);
    COUNT(4);
    move_y(D7, A3, 1);
    push_args({read32(A3 + sprite_position::map_x) + D6, read32(A3 + sprite_position::map_y) + 1, A4});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    D5 -= 1;
    if (field_set(A4, block_info::cell_20) && int32_t(D5) > 0) AGAIN(down);
    COUNT(2);
    move_x(D7, A3, D6);
    goto moved;

  under:
    COUNT(2);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y) + 1, A4});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (!field_set(A4, block_info::exit_zone)) goto sink;
    COUNT(2);
    move_y(D7, A3, 1);
    goto moved;
  sink:
    COUNT(2);
    if (!field_set(A4, block_info::cell_20)) goto no_way;
    COUNT(1);
    D5 = pf_height_cells;
  LOOP(sinking);
    COUNT(4);
    // This run goes straight down, so x is left alone.
    move_y(D7, A3, 1);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y) + 1, A4});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    D5 -= 1;
    if (field_set(A4, block_info::cell_20) && int32_t(D5) > 0) AGAIN(sinking);
  moved:
    COUNT(1);
    D0 = 0;
    goto done;
  no_way:
    COUNT(1);
    // No position has changed on this path; move_type_6 takes the 1 as the track's end and turns.
    D0 = 1;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(move_type_5_or_6_1_block)
