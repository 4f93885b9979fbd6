// check_map_row walks one map row for the launchers; each launcher finds its
// launch row and the walk's start from the hero's slot position and flags,
// and starts its projectiles through init_projectile (p7 1, at once, no life
// limit) or the miss through init_miss.
#include "game/hero/shots.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint32_t walk_mask = reg_d5 | reg_d6 | reg_d7;
constexpr uint32_t launch_mask = reg_d4 | reg_d5 | reg_d6 | reg_d7;

bool hero_faces_right() { return hero_facing == facing_right; }

// Whether the cell in the record stops the walk: a wall always, a slope
// only against the hero's facing.
bool blocks(uint32_t record) {
    const bool left = read32(record + block_info::slide_left) != 0;
    const bool right = read32(record + block_info::slide_right) != 0;
    if (read8(record + block_info::wall) != 0 && !left && !right) return true;
    if (left && hero_facing == facing_right) return true;
    return right && hero_facing == facing_left;
}

// The common start of the launchers: D6 = the launch row, D7 = the walk's
// first cell, D5 = its count.
void launch_walk(bool thrust_shifts, int32_t count, int32_t start_left) {
    int32_t shift = 0;
    if (hero_crouching != 0) shift = crouch_shift;
    else if (hero_jumping != 0) shift = jump_shift;
    const int32_t hx = int32_t(slot_x[0]) + pf_x, hy = int32_t(slot_y[0]) + pf_y;
    const int32_t forward = thrust_shifts && hero_sprite_info_17 != 0 ? thrust_shift : 0;
    D6 = uint32_t(hy + launch_row_below + shift);
    if (hero_faces_right()) {
        D7 = uint32_t(hx + walk_start_right + forward);
        D5 = uint32_t(count);
    } else {
        D7 = uint32_t(hx + start_left - forward);
        D5 = uint32_t(-count);
    }
}

// Whether the walk from D7 found all of its cells free (its result in D4).
bool shot_has_room() {
    if (hero_faces_right()) return int32_t(D4) >= int32_t(D7) + shot_walk - 1;
    return int32_t(D4) <= int32_t(D7) - (shot_walk - 1);
}

void push_walk() { push_args({D7, D6, D5}); }

// init_projectile's eleven arguments for a shot from the walk's result D4
// on row D6 with the routine's type and power.
void push_shot(ShotMotion m) {
    const int32_t dx = hero_faces_right() ? m.dx : -m.dx;
    push_args({frame_arg(1), D4 - launch_back, D6 - launch_up, uint32_t(dx), uint32_t(m.dy), uint32_t(m.gravity), 1, 0,
               0, 0, frame_arg(2)});
}

void push_miss() { push_args({D4 - uint32_t(pf_x), D6 - uint32_t(pf_y)}); }

}  // namespace

// D7 = the cell looked at, D6 = the cell the walk ends before, D5 = the
// step; the block_info record at A6-32.
ROUTINE(check_map_row)
    COUNT(9);
    link_a6(-int32_t(block_info::size));
    save_registers(walk_mask);
    D7 = frame_arg(1);
    D6 = frame_arg(1) + frame_arg(3);
    D5 = int32_t(frame_arg(3)) > 0 ? 1u : uint32_t(-1);
  LOOP(walk);
    COUNT(2);
    if (D7 == D6) goto done;
    COUNT(4);
    push_args({D7, frame_arg(2), A6 - block_info::size});
    CALL(get_sprite_block);
    COUNT(12);
    A7 += 12;
    if (blocks(A6 - block_info::size)) goto done;
    COUNT(2);
    D7 += D5;
    AGAIN(walk);
  done:
    COUNT(5);
    D0 = D7 - D5;
    restore_registers(walk_mask);
    unlink_a6();
    RTS();
END_ROUTINE(check_map_row)

// (type, power): the sword beam, straight ahead.
ROUTINE(straight_shot)
    COUNT(20);
    link_a6(0);
    save_registers(launch_mask);
    launch_walk(false, shot_walk, walk_start_left);
    push_walk();
    CALL(check_map_row);
    COUNT(5);
    A7 += 12;
    D4 = D0;
    if (!shot_has_room()) goto miss;
    COUNT(12);
    push_shot(straight_motion);
    CALL(init_projectile);
    COUNT(2);
    A7 += 44;
    goto done;
  miss:
    COUNT(5);
    push_miss();
    CALL(init_miss);
    COUNT(1);
    A7 += 8;
  done:
    COUNT(3);
    restore_registers(launch_mask);
    unlink_a6();
    RTS();
END_ROUTINE(straight_shot)

// (type, power): a shot in an arc.
ROUTINE(lob_shot)
    COUNT(22);
    link_a6(0);
    save_registers(launch_mask);
    launch_walk(true, shot_walk, walk_start_left);
    push_walk();
    CALL(check_map_row);
    COUNT(5);
    A7 += 12;
    D4 = D0;
    if (!shot_has_room()) goto miss;
    COUNT(12);
    push_shot(lob_motion);
    CALL(init_projectile);
    COUNT(2);
    A7 += 44;
    goto done;
  miss:
    COUNT(5);
    push_miss();
    CALL(init_miss);
    COUNT(1);
    A7 += 8;
  done:
    COUNT(3);
    restore_registers(launch_mask);
    unlink_a6();
    RTS();
END_ROUTINE(lob_shot)

// No arguments: one bomb at a time, thrown from the last free cell.
ROUTINE(lob_bomb)
    COUNT(3);
    link_a6(0);
    save_registers(launch_mask);
    if (bomb_state != 0) goto done;
    COUNT(20);
    launch_walk(true, bomb_walk, bomb_start_left);
    push_walk();
    CALL(check_map_row);
    COUNT(15);
    A7 += 12;
    D4 = hero_faces_right() ? D0 : D0 - bomb_back_left;
    push_args({bomb_type, D4, D6 - launch_up, uint32_t(hero_faces_right() ? lob_motion.dx : -lob_motion.dx),
               uint32_t(lob_motion.dy), uint32_t(lob_motion.gravity), 1, 0, 0, 0, 1});
    CALL(init_projectile);
    COUNT(3);
    A7 += 44;
    bomb_state = 1;
    bomb_hit = 0;
  done:
    COUNT(3);
    restore_registers(launch_mask);
    unlink_a6();
    RTS();
END_ROUTINE(lob_bomb)

// (type, power): three shots, down, level and up.
ROUTINE(triple_shot)
    COUNT(22);
    link_a6(0);
    save_registers(launch_mask);
    launch_walk(true, shot_walk, walk_start_left);
    push_walk();
    CALL(check_map_row);
    COUNT(5);
    A7 += 12;
    D4 = D0;
    if (!shot_has_room()) goto miss;
    COUNT(12);
    push_shot(triple_motions[0]);
    CALL(init_projectile);
    COUNT(12);
    A7 += 44;
    push_shot(triple_motions[1]);
    CALL(init_projectile);
    COUNT(12);
    A7 += 44;
    push_shot(triple_motions[2]);
    CALL(init_projectile);
    COUNT(2);
    A7 += 44;
    goto done;
  miss:
    COUNT(5);
    push_miss();
    CALL(init_miss);
    COUNT(1);
    A7 += 8;
  done:
    COUNT(3);
    restore_registers(launch_mask);
    unlink_a6();
    RTS();
END_ROUTINE(triple_shot)
