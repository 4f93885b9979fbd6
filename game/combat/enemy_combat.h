// The enemy combat pass and its kind handlers: shooters, melee walkers,
// ambushers, strikers, and the enemies that only die (quietly or with the
// burst). The handlers are blocks of check_enemy_combat, reached through the
// module's offset tables.
#pragma once

#include <cstdint>

#include "game/routines.h"

// The combat fields of a sprite_definition record; the handlers also keep
// their scratch words in it.
namespace combat_definition {
inline constexpr uint32_t drop_kind = 72;        // byte: handed to leave_item, 0 none
inline constexpr uint32_t kind = 80;             // byte: 1 to 7
inline constexpr uint32_t box_mode = 81;         // byte: the combat box's mirror mode
inline constexpr uint32_t attack_mode = 82;      // byte: the attack box's mirror mode
inline constexpr uint32_t combat_box = 84;       // 4 signed words
inline constexpr uint32_t attack_box = 92;       // 4 signed words
inline constexpr uint32_t parameters = 108;      // the handler's words from here
inline constexpr uint32_t hero_y = 160;          // word: the hero's y as the ambusher last took it
inline constexpr uint32_t target_x = 162;        // word: where a charge turns back
inline constexpr uint32_t step = 164;            // word: whole cells moved this frame
inline constexpr uint32_t facing = 166;          // word: 2 or 6
inline constexpr uint32_t count = 170;           // word
inline constexpr uint32_t timer = 172;           // word
inline constexpr uint32_t timer_2 = 174;         // word
}  // namespace combat_definition

inline constexpr uint8_t comes_back = 3;         // sprite_definition +51: check_for_restart after a death

// The kind table (module data): seven offsets from combat_kind_base.
inline constexpr uint32_t combat_kind_table_at = 0x1053c0;
inline constexpr uint32_t combat_kind_base = 0x1053be;
inline constexpr uint32_t combat_kinds = 7;
inline constexpr uint32_t shooter_at = 0x1053d2;
inline constexpr uint32_t melee_at = 0x1059f6;
inline constexpr uint32_t ambusher_at = 0x105dd8;
inline constexpr uint32_t striker_at = 0x106b8e;
inline constexpr uint32_t quiet_kill_at = 0x106c86;
inline constexpr uint32_t flash_kill_at = 0x106ca6;
inline constexpr uint32_t end_of_combat_slot_at = 0x106de8;

// The shooter's state table: five offsets from shooter_state_base.
inline constexpr uint32_t shooter_state_table_at = 0x10553c;
inline constexpr uint32_t shooter_state_base = 0x10553a;
inline constexpr uint32_t shooter_alert_at = 0x10554a;
inline constexpr uint32_t shooter_firing_at = 0x1055c4;
inline constexpr uint32_t shooter_reloading_at = 0x1058d2;
inline constexpr uint32_t shooter_resting_at = 0x105974;

// The ambusher's state table: five offsets from ambusher_state_base.
inline constexpr uint32_t ambusher_state_table_at = 0x105e28;
inline constexpr uint32_t ambusher_state_base = 0x105e26;
inline constexpr uint32_t ambusher_start_at = 0x105e32;
inline constexpr uint32_t ambusher_waiting_at = 0x105e40;
inline constexpr uint32_t ambusher_approach_at = 0x105f42;
inline constexpr uint32_t ambusher_attack_at = 0x1066ca;
inline constexpr uint32_t ambusher_retreat_at = 0x106a60;
inline constexpr uint32_t combat_states = 5;

// Shot modes of a shooter's word +118.
inline constexpr int32_t keep_distance_mode = 999;
inline constexpr int32_t scaled_aim_mode = 998;

// Whether a slot's zero divisor has been logged (the melee walk range, the
// ambusher's charge spread).
extern bool walk_range_logged[21];
extern bool charge_spread_logged[21];
