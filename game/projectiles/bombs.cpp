// The bomb after its flight: lying on a floor with a fuse, set off when the
// fuse runs out, and the explosion: eight fragments and 10 damage to every
// enemy in reach that bombs hurt.
#include "game/enemies/sprite_records.h"
#include "game/items/playfield_tools.h"
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"

namespace {

constexpr uint32_t tool_size = 20;
constexpr uint32_t bomb_tool_class = 1, bomb_tool_id = 6, bomb_tool_image = 6, bomb_fuse = 32;
constexpr uint32_t sound_explosion = 8;
constexpr uint32_t blast_offset = 2;
constexpr uint32_t fragment_count = 8;
constexpr int32_t fragment_back = 4, fragment_up = 3, fragment_life = 9;
constexpr int32_t blast_damage = 10;
constexpr int32_t reach_left = 33, reach_right = 15, reach_up = 22, reach_down = 8;
constexpr uint16_t spared_key = 24;

struct Fragment {
    int32_t dx, dy;
};
constexpr Fragment fragments[fragment_count] = {{0, -48}, {-32, -32}, {32, -32}, {-48, 0},
                                                {48, 0},  {0, 48},    {-32, 32}, {32, 32}};

}  // namespace

// (x, y).
ROUTINE(init_bomb)
    COUNT(8);
    link_a6(0);
    push_args({bomb_tool_class, bomb_tool_id, frame_arg(1), frame_arg(2), bomb_tool_image, bomb_fuse});
    CALL(add_to_playfield_tools);
    COUNT(4);
    A7 += 24;
    bomb_state = 1;
    unlink_a6();
    RTS();
END_ROUTINE(init_bomb)

// (tool index). A2 = the tool record.
ROUTINE(explode_bomb)
    COUNT(9);
    link_a6(0);
    push32(A2);
    A2 = playfield_tools.address() + tool_size * (frame_arg(1) & 0xFF);
    write8(A2 + tool_kind, tool_free);
    bomb_state = 0;
    push_args({sound_explosion});
    CALL(play_sound);
    COUNT(6);
    A7 += 4;
    push_args({read16_signed(A2 + tool_map_x) + blast_offset, read16_signed(A2 + tool_map_y) + blast_offset, 0});
    CALL(init_bomb_hit);
    COUNT(4);
    A7 += 12;
    A2 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(explode_bomb)

// (x, y, direct). D7 = the fragment, then the slot.
ROUTINE(init_bomb_hit)
    COUNT(5);
    link_a6(0);
    push32(D7);
    bomb_state = 0;
    D7 = 0;
  LOOP(fragments);
    COUNT(14);
    push_args({hit_projectile, frame_arg(1) - fragment_back, frame_arg(2) - fragment_up, uint32_t(fragments[D7].dx),
               uint32_t(fragments[D7].dy), 0, 1, 0, 0, fragment_life, 0});
    CALL(init_projectile);
    COUNT(3);
    A7 += 44;
    D7 += 1;
    if (D7 < fragment_count) AGAIN(fragments);
    COUNT(1);
    D7 = 1;
  LOOP(slots);
    COUNT(2);
    if (slot_alive[D7] == 0) goto next;
    COUNT(3);
    push_args({D7, bomb_projectile});
    CALL(check_vulnerablility);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto next;
    COUNT(8);
    {
        const int32_t x = int32_t(frame_arg(1)), y = int32_t(frame_arg(2));
        const int32_t sx = slot_x[D7], sy = slot_y[D7];
        if (sx < x - reach_left || sx > x + reach_right || sy < y - reach_up || sy > y + reach_down) goto next;
        if (frame_arg(3) == 0 && read16(slot_info[D7] + sprite_info::graphics_key) == spared_key) goto next;
    }
    COUNT(2);
    slot_damage[D7] = slot_damage[D7] + blast_damage;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    COUNT(3);
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(init_bomb_hit)
