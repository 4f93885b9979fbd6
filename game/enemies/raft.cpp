// chk_raft_pos finds the site of (playfield, came_from); place_raft lifts the
// deck of the first live platform and writes it at the site.
#include "game/enemies/raft.h"

#include "game/enemies/riding_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

// Looks up a playfield and the one the hero came from in a fixed table and, on a match, moves the
// first live platform to that row's place and facing. A pair without a row, or a playfield without
// a live platform, changes nothing. The move keeps the rule that move_type_6 relies on: the deck
// lies at the slot's sprite_position, and the slot's riding_paths record holds the cells under it.
constexpr uint8_t movement_type_platform = 6;

struct RaftSite {
    uint32_t playfield;
    uint32_t came_from;
    uint32_t x, y, direction;
};
constexpr RaftSite raft_sites[] = {
    {15, 16, 146, 51, facing_left}, {14, 15, 152, 40, facing_left}, {31, 32, 196, 53, facing_left},
    {64, 65, 196, 41, facing_left}, {65, 66, 221, 40, facing_right},
};
constexpr uint32_t raft_site_count = sizeof raft_sites / sizeof raft_sites[0];

}  // namespace

// (playfield, came_from): only came_from's low byte counts. D7 = the row.
ROUTINE(chk_raft_pos)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7);
    D7 = 0;
  LOOP(sites);
    COUNT(4);
    // A came_from of 0x110 counts as 16, so with playfield 15 it picks the first row: x 146, y 51,
    // facing left.
    if (frame_arg(1) == raft_sites[D7].playfield && (frame_arg(2) & 0xFF) == raft_sites[D7].came_from) goto found;
    COUNT(2);
    D7 += 1;
    if (D7 < raft_site_count) AGAIN(sites);
    goto done;
  found:
    COUNT(2);
    push_args({raft_sites[D7].x, raft_sites[D7].y, raft_sites[D7].direction});
    CALL(place_raft);
    COUNT(1);
    A7 += 12;
  done:
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(chk_raft_pos)

// (x, y, direction). D7 = the slot; A2, A3 = its sprite_info and
// sprite_position.
ROUTINE(place_raft)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    // Slot 0 is the hero's, so the search runs from 1 to 20.
    D7 = 1;
  LOOP(slots);
    COUNT(3);
    if (slot_alive[D7] != 0 && read8(slot_info[D7] + sprite_info::movement_type) == movement_type_platform)
        goto found;
    COUNT(2);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    goto done;
  found:
    COUNT(3);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    // The old deck is lifted before the position changes, because its place is worked out from
    // that position and the record is reused for the new site.
    push_args({read32(A3 + sprite_position::map_x) - deck_left, read32(A3 + sprite_position::map_y) - 1, deck_width,
               riding_paths + riding_record_size * D7});
    CALL(restore_sprite_blocks);
    COUNT(6);
    A7 += 16;
    write32(A2 + sprite_info::direction, frame_arg(3));
    write32(A3 + sprite_position::map_x, frame_arg(1));
    write32(A3 + sprite_position::map_y, frame_arg(2));
    if (frame_arg(3) != facing_right) goto left;
    COUNT(2);
    slot_x[D7] = int32_t(frame_arg(1)) - 8;
    write8(A2 + sprite_info::base_image, 0);
    goto placed;
  left:
    COUNT(2);
    // For the first site the image starts at x 137 and y 37, and the deck covers columns 144 to
    // 149 of row 50.
    slot_x[D7] = int32_t(frame_arg(1)) - 9;
    write8(A2 + sprite_info::base_image, 3);
  placed:
    COUNT(3);
    slot_y[D7] = int32_t(frame_arg(2)) - 14;
    push_args({frame_arg(1) - deck_left, frame_arg(2) - 1, deck_width, riding_paths + riding_record_size * D7,
               deck_cell});
    CALL(write_sprite_blocks);
    COUNT(1);
    A7 += 20;
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(place_raft)
