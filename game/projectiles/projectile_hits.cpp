// The pool's collision pass: each flying projectile against the sprites
// (the hotspot run of its image against the guard and body rows of the
// target's image) and against the map (walls, slopes, floors and the bomb's
// landing), and the reflection off the hero's shield.
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/projectiles/projectile_records.h"

namespace {

constexpr uint32_t pass_mask = reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3;
// Slot 0 is the hero; slots 1 to 20 are the sprites a hero-class projectile is tested against.
constexpr uint32_t slot_count = 21;
constexpr uint32_t hotspot_start = 56;    // collision_record byte: row x 18 + column
constexpr uint32_t hotspot_width = 57;    // collision_record byte: 0 no hotspot
// A collision record holds 14 body words from byte 0, 14 guard words from byte 28, then the two
// hotspot bytes at 56 and 57, which together make the 58 bytes of record_size.
constexpr uint32_t guard_rows = 28;
constexpr uint32_t record_size = 58;
constexpr uint32_t image_columns = 18;
constexpr int32_t image_rows = 14;
constexpr int32_t last_column = 17;
constexpr uint32_t bomb_probe_rows = 4;
constexpr uint32_t shield_playfield = 61;

constexpr uint32_t sound_hero_wall = 7, sound_enemy_wall = 14;
constexpr uint32_t sound_hit = 5, sound_guard = 6, sound_explosion = 8, sound_hero_hurt = 12, sound_hero_guard = 13;

// This also writes: when the frame index stands on the list's end byte, the index goes back to 0
// and the first image is returned. update_projectiles advances the index without looking for the
// end, so the wrap happens here. The list address must not be 0, which check_projectiles tests
// first.
uint32_t shown_image(uint32_t record) {
    const uint32_t list = read32(record + projectile::frames);
    uint8_t image = read8(list + read8(record + projectile::frame));
    if (image == frame_list_end) {
        write8(record + projectile::frame, 0);
        image = read8(list);
    }
    return image;
}

uint32_t record_of(uint32_t index) { return projectiles + projectile::size * (index & 0xFFFF); }
uint32_t type_of(uint32_t record) { return projectile_types + projectile_type::size * read8(record + projectile::type); }

// check_map's frame: the block_info record, then x0 and y0.
constexpr int32_t map_frame = -int32_t(block_info::size) - 8;
FRAME_LOCAL(map_block, -int32_t(block_info::size), u8)   // the block_info record's first byte
FRAME_LOCAL(map_x0, -int32_t(block_info::size) - 4, u32)
FRAME_LOCAL(map_y0, -int32_t(block_info::size) - 8, u32)

// check_collisions' frame: the body row, the guard row, the hit point.
constexpr int32_t hit_frame = -16;
FRAME_LOCAL(body_row, -4, u32)
FRAME_LOCAL(guard_row, -8, u32)
FRAME_LOCAL(hit_x, -12, u32)
FRAME_LOCAL(hit_y, -16, u32)

}  // namespace

// No arguments. D7 = the projectile, A2 its record, A3 its type record,
// D6 = its image, D5 = the slot.
ROUTINE(check_projectiles)
    COUNT(3);
    save_registers(pass_mask);
    D7 = 0;
  LOOP(records);
    COUNT(4);
    A2 = projectiles + projectile::size * D7;
    A3 = type_of(A2);
    // The frame list test has to come before shown_image, which reads through that address.
    if (read8(A2 + projectile::state) != projectile_flying || read32(A2 + projectile::frames) == 0) goto next;
    COUNT(4);
    D6 = shown_image(A2);
    // The on_screen flag comes from update_projectiles. Off the screen the sprite tests are
    // skipped, but a projectile kept alive there can still meet the map.
    if (read8(A2 + projectile::on_screen) == 0) goto map;
    COUNT(2);
    // Hero-class projectiles are tested against the sprites and leave the slot loop for the map
    // test, so they never reach the hero's test. The other classes do the reverse.
    if (read8(A3 + projectile_type::kind) != hero_class) goto against_hero;
    COUNT(1);
    D5 = 0;
  LOOP(slots);
    COUNT(3);
    // The state is read again for every slot because check_collisions reports a hit by changing it
    // to cancelled. That ends the loop, so a cancelled shot cannot strike a second sprite. A bomb
    // turned back by a guard is still flying and goes on to the next slot.
    if (D5 >= slot_count || read8(A2 + projectile::state) != projectile_flying) goto map;
    COUNT(3);
    if (slot_alive[D5] == 0 || D5 == 0) goto next_slot;
    COUNT(6);
    push_args({D5, slot_graphics[D5], D7, D6});
    CALL(check_collisions);
    COUNT(1);
    // Takes the four longs of push_args off the stack again; each call here has to be balanced
    // this way.
    A7 += 16;
  next_slot:
    COUNT(2);
    D5 += 1;
    AGAIN(slots);
  against_hero:
    COUNT(3);
    if (slot_alive[0] == 0 || read8(A3 + projectile_type::kind) == effect_class) goto map;
    COUNT(6);
    push_args({0, 0, D7, D6});
    CALL(check_collisions);
    COUNT(1);
    A7 += 16;
  map:
    COUNT(2);
    // A projectile cancelled by a sprite skips the map, otherwise it could get a second effect and
    // sound in the same pass.
    if (read8(A2 + projectile::state) != projectile_flying) goto next;
    COUNT(3);
    if (read8(A3 + projectile_type::walls) == 0 && read8(A3 + projectile_type::lands) == 0) goto next;
    COUNT(4);
    push_args({D7, D6});
    CALL(check_map);
    COUNT(1);
    A7 += 8;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < projectile_count) AGAIN(records);
    COUNT(2);
    restore_registers(pass_mask);
    RTS();
END_ROUTINE(check_projectiles)

// (index, image). A2 = the record, A3 its type record, D7 = the hotspot
// width, D6 = the probe row, D5 = the column, D4 = the rows, D3 = 1 once
// reflected; the block_info record and x0, y0 in the frame.
ROUTINE(check_map)
    COUNT(5);
    // The hotspot's cells are looked up in the map from left to right, row by row. The first wall
    // or landing ends the search, while a slope under a landing type lets it go on.
    link_a6(map_frame);
    save_registers(reg_d3 | reg_d4 | pass_mask);
    A2 = record_of(frame_arg(1));
    A3 = type_of(A2);
    // The image number indexes projectile_cmaps below, so it has to be under 66.
    if ((frame_arg(2) & 0xFFFF) >= projectile_image_count) goto done;
    COUNT(3);
    D7 = read8(projectile_cmaps[frame_arg(2) & 0xFFFF] + hotspot_width);
    if (D7 == 0) goto done;
    COUNT(3);
    // One byte gives both coordinates: a start of 40 is column 40 mod 18 = 4 here and row 40 / 18
    // = 2 in the division below.
    D0 = read8(projectile_cmaps[frame_arg(2) & 0xFFFF] + hotspot_start);
    D1 = image_columns;
    CALL(lib_smod32);
    COUNT(5);
    map_x0 = read16_signed(A2 + projectile::x) + D0;
    D0 = read8(projectile_cmaps[frame_arg(2) & 0xFFFF] + hotspot_start);
    D1 = image_columns;
    CALL(lib_sdiv32);
    COUNT(6);
    map_y0 = read16_signed(A2 + projectile::y) + D0;
    // A bomb is probed on four rows, from the hotspot row downwards; anything else on the hotspot
    // row alone.
    D4 = read8(A2 + projectile::type) == bomb_projectile ? bomb_probe_rows : 1;
    D3 = 0;
    D6 = 0;
  LOOP(rows);
    COUNT(2);
    if (D6 >= D4) goto done;
    COUNT(1);
    D5 = 0;
  LOOP(columns);
    COUNT(2);
    if (D5 >= D7) goto next_row;
    COUNT(6);
    // map_x0 and map_y0 are screen cells, so the playfield position is added to get the map cell.
    // The answer is read from the record at map_block, which each call fills anew.
    push_args({uint32_t(map_x0) + uint32_t(pf_x) + D5, uint32_t(map_y0) + uint32_t(pf_y) + D6, map_block.address()});
    CALL(get_sprite_block);
    COUNT(6);
    A7 += 12;
    if (read8(A3 + projectile_type::walls) == 0) goto rolls;
    COUNT(3);
    // For a type that walls end, a slope in either direction counts as a wall too.
    if (read8(map_block.address() + block_info::wall) == 0 && read32(map_block.address() + block_info::slide_left) == 0 &&
        read32(map_block.address() + block_info::slide_right) == 0)
        goto rolls;
    COUNT(5);
    write8(A2 + projectile::state, projectile_cancelled);
    // init_miss is given screen cells here, without pf_x and pf_y, unlike init_bomb further down.
    push_args({uint32_t(map_x0) + D5, uint32_t(map_y0) + D6});
    CALL(init_miss);
    COUNT(3);
    A7 += 8;
    if (read8(A3 + projectile_type::kind) == hero_class) {
        COUNT(2);
        push_args({sound_hero_wall});
    } else if (read8(A3 + projectile_type::kind) == enemy_class) {
        COUNT(2);
        push_args({sound_enemy_wall});
    } else {
        // Other classes end without a sound. Nothing has been pushed at this point, so the jump
        // also passes over the stack correction.
        goto done;
    }
    CALL(play_sound);
    COUNT(1);
    A7 += 4;
    goto done;
  rolls:
    COUNT(2);
    if (read8(A3 + projectile_type::lands) == 0) goto next_column;
    COUNT(4);
    {
        const int16_t dx = read16_signed(A2 + projectile::dx);
        // A slope acts only against movement towards it. D3 allows one reversal per call: with dx
        // 6 a slide_left cell makes it -6, and a slide_right cell later in the run would otherwise
        // turn it back to 6. A cell that matches is not examined for ground.
        if ((read32(map_block.address() + block_info::slide_left) != 0 && dx > 0) ||
            (read32(map_block.address() + block_info::slide_right) != 0 && dx < 0)) {
            if (D3 == 0) {
                write16(A2 + projectile::dx, uint16_t(-dx));
                D3 = 1;
            }
            goto next_column;
        }
    }
    COUNT(3);
    // Ground counts when dy is zero or positive, so a projectile on its way up passes through a
    // floor.
    if (read8(map_block.address() + block_info::ground) == 0 || read16_signed(A2 + projectile::dy) < 0) goto next_column;
    COUNT(2);
    if (read8(A2 + projectile::type) != bomb_projectile) {
        // The projectile stays in the flying state with no speed. update_projectiles adds gravity
        // to dy again after its next step, and this branch clears it again while there is ground
        // below.
        COUNT(3);
        write16(A2 + projectile::dx, 0);
        write16(A2 + projectile::dy, 0);
        goto done;
    }
    COUNT(6);
    // The landing is passed in map cells: one column right of the projectile's x, and one row
    // above its y plus the probe row that found the ground.
    push_args({read16_signed(A2 + projectile::x) + uint32_t(pf_x) + 1,
               read16_signed(A2 + projectile::y) + uint32_t(pf_y) + D6 - 1});
    CALL(init_bomb);
    COUNT(3);
    A7 += 8;
    write8(A2 + projectile::state, projectile_cancelled);
    goto done;
  next_column:
    COUNT(2);
    D5 += 1;
    AGAIN(columns);
  next_row:
    COUNT(2);
    D6 += 1;
    AGAIN(rows);
  done:
    COUNT(3);
    restore_registers(reg_d3 | reg_d4 | pass_mask);
    unlink_a6();
    RTS();
END_ROUTINE(check_map)

// (slot, graphics, index, image). D7 = the slot, A2 the record, A3 the
// image's collision record, D6 = x, D5 = y, D4 = w, D3 = tx, D2 = ty,
// A4 = the column mask; rows and hit point in the frame.
ROUTINE(check_collisions)
    COUNT(4);
    // The hotspot run is turned into columns of the target's image, clipped to the columns a row
    // word covers, and made into a bit mask that is tested against one guard word and one body
    // word. The outcome is left in the projectile's state, not returned.
    link_a6(hit_frame);
    save_registers(reg_d2 | reg_d3 | reg_d4 | pass_mask | reg_a4);
    D7 = frame_arg(1);
    A2 = record_of(frame_arg(3));
    if (read8(A2 + projectile::power) == 0) goto done;
    COUNT(2);
    if ((frame_arg(4) & 0xFFFF) >= projectile_image_count) goto done;
    COUNT(6);
    A3 = projectile_cmaps[frame_arg(4) & 0xFFFF];
    D3 = slot_x[D7];
    D2 = slot_y[D7];
    // The other slots hold map cells and are brought to screen cells here, to match the
    // projectile's x and y. The hero's position is used as it is.
    if (D7 != 0) {
        COUNT(2);
        D3 -= uint32_t(pf_x);
        D2 -= uint32_t(pf_y);
    }
    COUNT(2);
    if (read8(A3 + hotspot_width) == 0) goto done;
    COUNT(3);
    // One less than the width, so that D6 + D4 is the last column of the run and not the one after
    // it.
    D4 = read8(A3 + hotspot_width) - 1u;
    D0 = read8(A3 + hotspot_start);
    D1 = image_columns;
    CALL(lib_smod32);
    COUNT(3);
    D6 = read16_signed(A2 + projectile::x) + D0 - D3;
    D0 = read8(A3 + hotspot_start);
    D1 = image_columns;
    CALL(lib_sdiv32);
    COUNT(5);
    D5 = read16_signed(A2 + projectile::y) + D0 - D2;
    // The rows are not mirrored for a hero facing left, so the run is mirrored instead: columns 3
    // to 5 (D6 = 3, D4 = 2) become 12 to 14, as 17 - 5 = 12.
    if (D7 == 0 && hero_facing == facing_left) D6 = uint32_t(last_column) - (D6 + D4);
    COUNT(8);
    // The row must be 0 to 13, and the run must touch columns 1 to 16, the sixteen that a row word
    // has bits for.
    if (int32_t(D5) < 0 || int32_t(D5) >= image_rows || int32_t(D6 + D4) <= 0 || int32_t(D6) >= last_column) goto done;
    // Cuts off the part left of column 1 and keeps the right end: D6 = -2 with D4 = 5 covers -2 to
    // 3 and becomes D6 = 1 with D4 = 2, covering 1 to 3.
    if (int32_t(D6) <= 0) {
        COUNT(2);
        D4 = D6 + D4 - 1;
        D6 = 1;
    }
    COUNT(8);
    {
        // The shifts count back from column 16: columns 3 to 5 give s = 13 and e = 11. A run
        // reaching past column 16 gets e = 0, which keeps the table index from going negative.
        const int32_t s = 16 - int32_t(D6);
        int32_t e = 16 - int32_t(D6 + D4);
        if (e < 0) e = 0;
        A4 = uint32_t(cmap_right_masks[uint32_t(e)] & cmap_left_masks[uint32_t(s)]);
    }
    push_args({D7});
    CALL(get_image_number);
    COUNT(8);
    A7 += 4;
    // D0 is the image number just returned. Row 3 of that image has its body word at byte 6 and
    // its guard word at byte 28 + 6 = 34.
    A0 = cmap_table[frame_arg(2) & 0xFFFF] + record_size * D0;
    body_row = read16(A0 + 2 * D5);
    guard_row = read16(A0 + guard_rows + 2 * D5);
    // The same formula applied again undoes the mirroring (17 - 14 = 3), since the hit point needs
    // the real screen columns.
    if (D7 == 0 && hero_facing == facing_left) D6 = uint32_t(last_column) - (D6 + D4);
    D0 = D4;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(6);
    // The hit point is the middle of the clipped run: sprite x 40, D6 = 3 and D4 = 5 give 40 + 3 +
    // 2 = 45.
    hit_x = D6 + D3 + D0;
    hit_y = D5 + D2;
    // The guard is tested before the body, so a run that touches both counts as guarded.
    if ((uint32_t(guard_row) & A4) == 0) goto body;
    COUNT(2);
    if (read8(A2 + projectile::type) == bomb_projectile) {
        COUNT(2);
        // A guard turns a bomb back instead of ending it. bomb_hit keeps later passes, or another
        // guard, from reversing it again; this routine does not clear it.
        if (bomb_hit == 0) {
            write16(A2 + projectile::dx, uint16_t(-read16(A2 + projectile::dx)));
            bomb_hit = 1;
        }
        goto done;
    }
    COUNT(4);
    write8(A2 + projectile::state, projectile_cancelled);
    push_args({uint32_t(hit_x), uint32_t(hit_y)});
    CALL(init_miss);
    COUNT(3);
    A7 += 8;
    if (D7 != 0) {
        COUNT(2);
        push_args({sound_guard});
        CALL(play_sound);
        COUNT(2);
        A7 += 4;
        goto done;
    }
    COUNT(2);
    push_args({sound_hero_guard});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    if (pf_number != shield_playfield || shield == 0) goto done;
    COUNT(2);
    // The old record is already cancelled but not yet free, so its speeds and power can still be
    // read and the new projectile cannot be given the same record.
    push_args({frame_arg(3)});
    CALL(reflect_projectile);
    COUNT(2);
    A7 += 4;
    goto done;
  body:
    COUNT(2);
    if ((uint32_t(body_row) & A4) == 0) goto done;
    COUNT(3);
    // Set before the branches, so the projectile is spent even when the sprite turns out not to be
    // vulnerable.
    write8(A2 + projectile::state, projectile_cancelled);
    if (D7 != 0) goto enemy;
    COUNT(3);
    push_args({uint32_t(hit_x), uint32_t(hit_y)});
    CALL(init_hit);
    COUNT(3);
    A7 += 8;
    push_args({read8(A2 + projectile::power)});
    CALL(hero_hit);
    COUNT(3);
    A7 += 4;
    push_args({sound_hero_hurt});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;
  enemy:
    COUNT(2);
    if (read8(A2 + projectile::type) != bomb_projectile) goto shot;
    COUNT(3);
    push_args({D7, bomb_projectile});
    CALL(check_vulnerablility);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto bomb_blast;
    COUNT(4);
    push_args({pf_number, D7, bomb_projectile});
    CALL(start_anim);
    COUNT(1);
    A7 += 12;
  bomb_blast:
    COUNT(2);
    // Any value but -1 means no blast and no sound, and bomb_state is cleared here instead. This
    // is tested whether or not the sprite was vulnerable.
    if (pending_animation != -1) {
        COUNT(2);
        bomb_state = 0;
        goto done;
    }
    COUNT(5);
    push_args({uint32_t(hit_x) + uint32_t(pf_x), uint32_t(hit_y) + uint32_t(pf_y), 1});
    CALL(init_bomb_hit);
    COUNT(3);
    A7 += 12;
    push_args({sound_explosion});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;
  shot:
    COUNT(3);
    push_args({D7, read8(A2 + projectile::type)});
    CALL(check_vulnerablility);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto not_hurt;
    COUNT(6);
    // Damage is added up, so several shots striking one slot in a pass all count. It is in place
    // before start_anim runs, and it stays when the hit effect is skipped below.
    slot_damage[D7] = slot_damage[D7] + int32_t(read8(A2 + projectile::power));
    push_args({pf_number, D7, read8(A2 + projectile::type)});
    CALL(start_anim);
    COUNT(3);
    A7 += 12;
    if (pending_animation != -1) goto done;
    COUNT(3);
    push_args({uint32_t(hit_x), uint32_t(hit_y)});
    CALL(init_hit);
    COUNT(3);
    A7 += 8;
    push_args({sound_hit});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;
  not_hurt:
    // A body hit that the sprite is not vulnerable to looks and sounds like a guarded one.
    COUNT(3);
    push_args({uint32_t(hit_x), uint32_t(hit_y)});
    CALL(init_miss);
    COUNT(3);
    A7 += 8;
    push_args({sound_guard});
    CALL(play_sound);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(3);
    restore_registers(reg_d2 | reg_d3 | reg_d4 | pass_mask | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(check_collisions)

// (index). A2 = the record.
ROUTINE(reflect_projectile)
    COUNT(16);
    link_a6(0);
    save_registers(reg_a2 | reg_a3);
    A2 = projectiles + projectile::size * frame_arg(1);
    A3 = type_of(A2);
    // Type 1 starts without frame lists and borrows those of the projectile being reflected. They
    // must be written before init_projectile, which copies one of the two into the new record.
    // Reflections already flying keep the list stored in their own record.
    write32(projectile_types + projectile_type::size * reflected_projectile + projectile_type::left_frames,
            read32(A3 + projectile_type::left_frames));
    write32(projectile_types + projectile_type::size * reflected_projectile + projectile_type::frames,
            read32(A3 + projectile_type::frames));
    // Both speeds are negated, and the position is put back into map cells. Type 1 is of the
    // hero's class, so the new projectile is tested against the sprites. One run and life 0 mean
    // it flies once, with no time limit.
    push_args({reflected_projectile, uint32_t(pf_x) + read16_signed(A2 + projectile::x),
               uint32_t(pf_y) + read16_signed(A2 + projectile::y),
               0u - read16_signed(A2 + projectile::dx), 0u - read16_signed(A2 + projectile::dy),
               read8(A2 + projectile::gravity), 1, 0, 0, 0, read8(A2 + projectile::power)});
    CALL(init_projectile);
    COUNT(4);
    A7 += 44;
    restore_registers(reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(reflect_projectile)
