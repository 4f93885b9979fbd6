// leave_item(kind, x, y): the block of drop kind 1 to 22 that the module's
// table names chooses a pickup (D6) or a tool (D7, with its image in D6);
// any other kind leaves pickup 4. The random blocks draw with randomize.
#include "game/items/drops.h"

#include "game/items/perm_tools.h"
#include "game/lib/globals.h"

namespace {
constexpr uint16_t drop_registers = reg_d4 | reg_d5 | reg_d6 | reg_d7;
}

// A tool block: tool, image and its reveal flag.
#define DROP_TOOL(tool, image, flag) \
    COUNT(5);                        \
    D7 = (tool);                     \
    D6 = (image);                    \
    push_args({flag});               \
    CALL(mark_experience);           \
    COUNT(2);                        \
    A7 += 4;                         \
    goto place

ROUTINE(leave_item)
    COUNT(8);
    save_registers(drop_registers);
    D7 = uint32_t(-1);
    D5 = saved_arg(drop_registers, 2);
    D4 = saved_arg(drop_registers, 3);
    D0 = saved_arg(drop_registers, 1) - 1;
    if (int32_t(D0) < 0 || int32_t(D0) >= int32_t(drop_kinds)) goto pickup_4;
    COUNT(4);
    D0 = read16_signed(drop_table_at + 2 * D0);
    JUMP(drop_block_base + D0);

  LABEL(pickup_2, drop_pickup_2_at);
    COUNT(2);
    D6 = 2;
    goto place;
  LABEL(pickup_3, drop_pickup_3_at);
    COUNT(2);
    D6 = 3;
    goto place;
  LABEL(pickup_4, drop_pickup_4_at);
    COUNT(2);
    D6 = 4;
    goto place;

  LABEL(two_or_three, drop_2_or_3_at);
    COUNT(1);
    CALL(randomize);
    COUNT(1);
    D1 = 2;
    CALL(lib_smod32);
    COUNT(3);
    D6 = D0 != 0 ? 2 : 3;
    goto place;
  LABEL(three_or_four, drop_3_or_4_at);
    COUNT(1);
    CALL(randomize);
    COUNT(1);
    D1 = 2;
    CALL(lib_smod32);
    COUNT(3);
    D6 = D0 != 0 ? 3 : 4;
    goto place;
  LABEL(four_two_or_three, drop_4_2_or_3_at);
    COUNT(1);
    CALL(randomize);
    COUNT(1);
    D1 = 5;
    CALL(lib_smod32);
    COUNT(2);
    if (D0 != 1) goto two_or_three_again;
    COUNT(2);
    D6 = 4;
    goto place;
  two_or_three_again:
    COUNT(1);
    CALL(randomize);
    COUNT(1);
    D1 = 2;
    CALL(lib_smod32);
    COUNT(3);
    D6 = D0 != 0 ? 2 : 3;
    goto place;

  LABEL(pickup_11, drop_pickup_11_at);
    COUNT(2);
    D6 = 11;
    goto place;
  LABEL(pickup_12, drop_pickup_12_at);
    COUNT(2);
    D6 = 12;
    goto place;

  LABEL(tool_48, drop_tool_48_at);
    DROP_TOOL(48, 14, 154);
  LABEL(tool_49, drop_tool_49_at);
    DROP_TOOL(49, 13, 155);
  LABEL(tool_50, drop_tool_50_at);
    DROP_TOOL(50, 16, 156);
  LABEL(tool_51, drop_tool_51_at);
    DROP_TOOL(51, 19, 157);
  LABEL(tool_52, drop_tool_52_at);
    DROP_TOOL(52, 20, 158);
  LABEL(tool_53, drop_tool_53_at);
    DROP_TOOL(53, 21, 159);
  LABEL(tool_45, drop_tool_45_at);
    DROP_TOOL(45, 15, 160);
  LABEL(key_5, drop_key_5_at);
    DROP_TOOL(5, 5, 161);
  LABEL(key_6, drop_key_6_at);
    DROP_TOOL(6, 5, 162);
  LABEL(key_7, drop_key_7_at);
    DROP_TOOL(7, 5, 163);
  LABEL(key_8, drop_key_8_at);
    DROP_TOOL(8, 5, 164);
  LABEL(key_9, drop_key_9_at);
    DROP_TOOL(9, 5, 165);
  LABEL(key_10, drop_key_10_at);
    COUNT(4);
    D5 = key_10_x;
    D4 = key_10_y;
    DROP_TOOL(10, 5, 166);

  place:
    COUNT(2);
    if (int32_t(D7) < 0) goto place_pickup;
    COUNT(9);
    perm_tools[perm_tool_size * D7 + perm_tool_playfield] = pf_number_low;
    push_args({0, D7, D5 + drop_offset, D4 + drop_offset, D6, 0});
    CALL(add_to_playfield_tools);
    COUNT(1);
    A7 += 24;
    goto done;
  place_pickup:
    COUNT(7);
    push_args({pickup_class, D6, D5 + drop_offset, D4 + drop_offset, D6, pickup_flags});
    CALL(add_to_playfield_tools);
    COUNT(1);
    A7 += 24;
  done:
    COUNT(2);
    restore_registers(drop_registers);
    RTS();
END_ROUTINE(leave_item)
