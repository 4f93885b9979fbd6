// The subscreen's list of selectable tools and the highlight's moves on its
// two-column grid (entries 0..4 the left column, 5..9 the right).
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// selected_tool and the tool list's empty entries: no tool.
inline constexpr uint32_t no_tool = 99;
inline constexpr uint32_t tool_list_size = 10;

// find_next_item's handlers: nine signed word offsets from
// stick_move_base, one per stick code 0..8 (module data).
inline constexpr uint32_t stick_move_table_at = 0x119bc6;
inline constexpr uint32_t stick_move_base = 0x119bc4;
inline constexpr uint32_t move_up_at = 0x119bd8;
inline constexpr uint32_t move_down_at = 0x119c1a;
inline constexpr uint32_t move_left_at = 0x119c50;
inline constexpr uint32_t move_right_at = 0x119c78;
inline constexpr uint32_t move_none_at = 0x119c9a;
