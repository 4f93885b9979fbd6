// check_if_have_tool(t): walks the rule of tool t, 1 at the first test that
// holds, else 0 (also for a tool without a rule).
// pick_up_perm_tool(t): the block that the module's table names for t (low
// byte); a tool number above 53 is answered 1 and logged once.
#include "game/items/perm_tools.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

bool tool_number_logged = false;

void log_tool_number(uint32_t tool) {
    if (log_first_time(tool_number_logged))
        log_message(1, "permanent tool %u taken: there are only %u", tool, perm_tool_count);
}

// The index of tool t's rule in tool_rules, or tool_rules.size().
uint32_t rule_of(uint32_t tool) {
    // The rows are not in tool order and have gaps (tool 13 is row 11, tool 48 is row 17), so a
    // tool number cannot serve as the index.
    uint32_t r = 0;
    while (r < tool_rules.size() && int32_t(tool_rules[r].tool) != int32_t(tool)) r++;
    return r;
}
// k must stay below the rule's count. The unused tests of a row are zero-filled and would read as
// flag_set with number 0.
const ToolCondition& condition(uint32_t rule, uint32_t k) { return tool_rules[rule].tests[k]; }

}  // namespace

// D7 is the row and D6 the test within it. Tool 5, for example, gives 1 when flag 133 is set, or
// else when flag 161 is clear; it gives 0 only with 133 clear and 161 set.
ROUTINE(check_if_have_tool)
    COUNT(4);
    save_registers(reg_d6 | reg_d7);
    D7 = rule_of(saved_arg(reg_d6 | reg_d7, 1));
    if (D7 >= tool_rules.size()) goto placed;
    COUNT(1);
    D6 = 0;
  LOOP(tests);
    COUNT(2);
    if (D6 >= tool_rules[D7].count) goto placed;
    COUNT(2);
    if (condition(D7, D6).test == item_held) goto item;
    if (condition(D7, D6).test == shield_held) goto shield_test;
    COUNT(2);
    push_args({condition(D7, D6).number});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    // One comparison serves both flag tests: flag_set holds on a nonzero D0, flag_clear on a D0 of
    // 0.
    if ((D0 != 0) == (condition(D7, D6).test == flag_set)) goto left_out;
    goto next_test;
  item:
    COUNT(2);
    if (item_quantity[condition(D7, D6).number] != 0) goto left_out;
    goto next_test;
  shield_test:
    COUNT(2);
    // The condition's number plays no part in this test.
    if (shield != 0) goto left_out;
  next_test:
    COUNT(2);
    D6 += 1;
    AGAIN(tests);
  left_out:
    COUNT(1);
    D0 = 1;
    goto done;
  placed:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(2);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(check_if_have_tool)

// An item-giving block: item n = 1 and the got sign for it.
#define GIVE_ITEM(n)                 \
    COUNT(5);                        \
    item_quantity[n] = 1;            \
    push_args({n});                  \
    CALL(tell_what_got);             \
    COUNT(1);                        \
    A7 += 4

// The rest of a placing block: marks the follow-up's flag, records the
// playfield in the taken tool's record and places the follow-up.
#define PLACE_FOLLOW_UP(flag, tool, x, y)                                            \
    COUNT(2);                                                                        \
    push_args({flag});                                                               \
    CALL(mark_experience);                                                           \
    COUNT(10);                                                                       \
    A7 += 4;                                                                         \
    perm_tools[perm_tool_size * D7 + perm_tool_playfield] = pf_number_low;           \
    push_args({0, tool, x, y, follow_up_image, 0});                                  \
    CALL(add_to_playfield_tools);                                                    \
    COUNT(1);                                                                        \
    A7 += 24

ROUTINE(pick_up_perm_tool)
    COUNT(5);
    save_registers(reg_d7);
    D7 = saved_arg(reg_d7, 1) & 0xFFu;
    // This bound keeps the read within the table: its 54 words take 108 bytes and end at 0x101108,
    // where the first block begins.
    if (D7 < perm_tool_count) goto dispatch;
    COUNT(1);
    log_tool_number(D7);
    D0 = 1;
    goto done;
  dispatch:
    COUNT(4);
    // The offset is signed and counts from perm_tool_block_base, 2 bytes before the table. The key
    // block, for example, has offset 0x101108 - 0x10109a = 0x6e.
    D0 = read16_signed(perm_tool_table_at + 2 * D7);
    JUMP(perm_tool_block_base + D0);

  LABEL(key, take_key_at);
    COUNT(4);
    // Tool 0 marks flag 128 and tool 10 flag 138. The same flag makes check_if_have_tool leave the
    // key out and check_for_key answer 1 for its door.
    push_args({D7 + key_flag_base});
    CALL(mark_experience);
    COUNT(1);
    A7 += 4;
    goto taken;

  LABEL(area, take_area_at);
    COUNT(3);
    // The tool number doubles as the area number, and the 1 asks for the map to scroll. Tool 13
    // would open area index 10 and mark flag 141, which its own rule does not test.
    push_args({D7, 1});
    CALL(open_up_area);
    COUNT(5);
    A7 += 8;
    push_args({D7 + key_flag_base});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    leave_playfield = 1;
    goto stays;

  LABEL(leave, take_leave_at);
    COUNT(2);
    leave_playfield = 1;
    goto stays;

  LABEL(water, take_water_at);
    COUNT(1);
    CALL(get_water_of_life);
    goto stays;

  LABEL(item_10, take_item_10_at);
    GIVE_ITEM(10);
    // Flag 172 is the one that tool 25's rule needs set, so check_if_have_tool lets that tool be
    // placed from now on, while the macro also places it at once. Each follow-up below pairs a
    // tool with its rule's flag in this way. D7 must still hold the taken tool, whose record is
    // written.
    PLACE_FOLLOW_UP(172, 25, 68, 27);
    goto taken;
  LABEL(item_14, take_item_14_at);
    GIVE_ITEM(14);
    goto taken;
  LABEL(item_18, take_item_18_at);
    GIVE_ITEM(18);
    goto taken;
  LABEL(item_3, take_item_3_at);
    GIVE_ITEM(3);
    PLACE_FOLLOW_UP(169, 19, 75, 107);
    goto taken;
  LABEL(item_4, take_item_4_at);
    GIVE_ITEM(4);
    PLACE_FOLLOW_UP(167, 13, 80, 39);
    goto taken;
  LABEL(item_13, take_item_13_at);
    GIVE_ITEM(13);
    goto taken;
  LABEL(item_16, take_item_16_at);
    GIVE_ITEM(16);
    PLACE_FOLLOW_UP(170, 21, 64, 45);
    goto taken;
  LABEL(item_17, take_item_17_at);
    GIVE_ITEM(17);
    PLACE_FOLLOW_UP(168, 17, 69, 143);
    goto taken;
  LABEL(item_15, take_item_15_at);
    GIVE_ITEM(15);
    PLACE_FOLLOW_UP(171, 22, 57, 44);
    goto taken;

  LABEL(nothing, take_nothing_at);
  // Keys, items and the empty block answer 1.
  taken:
    COUNT(1);
    D0 = 1;
    goto done;
  // The area, leave and water blocks answer 0, though their effects are already done.
  stays:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(pick_up_perm_tool)
