// fill_tool_list: the held tools in their fixed order, the lamp and canteen
// selections following the grade held.
// get_first_item(refill): the list index of selected_tool, falling back to
// the first listed tool or 99. A selected tool that is not listed counts as
// none (it can come back from a saved game).
// find_next_item(stick, index): the new index on the grid, or 99 for no move.
#include "game/items/tool_list.h"

#include "game/hero/weapon_use.h"
#include "game/lib/globals.h"

// Held tools are packed from entry 0 without gaps. Ten candidates are offered, one of them for the
// three lamp grades and one for the two canteen states, so the list's ten entries can't overflow.
ROUTINE(fill_tool_list)
    COUNT(3);
    // add_to_tool_list appends at tool_count, so the count has to be 0 before the first call.
    tool_count = 0;
    D0 = 0;
  LOOP(clear);
    COUNT(3);
    // Entries past the last held tool stay at 99, which find_next_item takes as no tool there.
    tool_list[D0] = no_tool;
    D0 += 1;
    if (D0 < tool_list_size) AGAIN(clear);
    COUNT(2);
    push_args({8});
    CALL(add_to_tool_list);
    COUNT(2);
    rewrite_args({7});
    CALL(add_to_tool_list);
    COUNT(2);
    rewrite_args({6});
    CALL(add_to_tool_list);
    COUNT(2);
    rewrite_args({5});
    CALL(add_to_tool_list);
    COUNT(2);
    rewrite_args({9});
    CALL(add_to_tool_list);
    COUNT(3);
    rewrite_args({4});
    CALL(add_to_tool_list);
    COUNT(2);
    A7 += 4;
    // The best lamp wins: 2, then 1, then 0. Grade 0 is not tested here, because add_to_tool_list
    // drops it when none is held.
    if (item_quantity[2] == 0) goto grade_1;
    COUNT(2);
    D0 = 2;
    goto lamp;
  grade_1:
    COUNT(2);
    if (item_quantity[1] == 0) goto grade_0;
    COUNT(2);
    D0 = 1;
    goto lamp;
  grade_0:
    COUNT(1);
    D0 = 0;
  lamp:
    COUNT(3);
    // The same pushed number serves both calls. With lamp 0 selected and lamp 1 now held, the
    // selection moves to 1 and stays findable in the list.
    push32(D0);
    CALL(add_to_tool_list);
    COUNT(1);
    CALL(check_lamp_highlight);
    COUNT(3);
    rewrite_args({3});
    CALL(add_to_tool_list);
    COUNT(3);
    rewrite_args({10});
    CALL(add_to_tool_list);
    COUNT(3);
    A7 += 4;
    // Item 11 takes the place of 12; with neither held, 12 is offered and not listed.
    if (item_quantity[11] == 0) goto empty_canteen;
    COUNT(2);
    D0 = 11;
    goto canteen;
  empty_canteen:
    COUNT(1);
    D0 = 12;
  canteen:
    COUNT(3);
    push32(D0);
    CALL(add_to_tool_list);
    COUNT(1);
    CALL(check_canteen_highlight);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(fill_tool_list)

ROUTINE(add_to_tool_list)
    COUNT(4);
    D0 = sign_extend8(arg(1));
    if (item_quantity[D0] == 0) goto done;
    COUNT(3);
    tool_list[uint32_t(tool_count)] = uint8_t(D0);
    tool_count = tool_count + 1;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(add_to_tool_list)

ROUTINE(check_lamp_highlight)
    COUNT(3);
    // Items 0 to 2 are the lamp grades; a selection of another tool, or 99, stays as it is.
    if (selected_tool > 2) goto done;
    COUNT(1);
    selected_tool = uint8_t(arg(1));
  done:
    COUNT(1);
    RTS();
END_ROUTINE(check_lamp_highlight)

ROUTINE(check_canteen_highlight)
    COUNT(3);
    if (selected_tool != 11 && selected_tool != 12) goto done;
    COUNT(1);
    selected_tool = uint8_t(arg(1));
  done:
    COUNT(1);
    RTS();
END_ROUTINE(check_canteen_highlight)

ROUTINE(get_first_item)
    COUNT(2);
    // With refill 0 the list is searched as it stands, so it must have been filled before.
    if (arg(1) == 0) goto refilled;
    COUNT(1);
    CALL(fill_tool_list);
  refilled:
    COUNT(2);
    if (selected_tool == no_tool) goto first;
    COUNT(2);
    if (item_quantity[selected_tool] != 0) goto find;
    COUNT(1);
    selected_tool = no_tool;
    goto first;
  find:
    COUNT(1);
    D0 = 0;
  LOOP(search);
    COUNT(2);
    // Bounded by the count and by the array size, so a count above 10 can't carry the search past
    // the list.
    if (int32_t(D0) >= tool_count || D0 >= tool_list_size) goto not_listed;
    COUNT(2);
    if (tool_list[D0] == selected_tool) goto done;
    COUNT(1);
    D0 += 1;
    AGAIN(search);
  not_listed:
    COUNT(1);
    // Falls through to the first listed tool, so the selection and the returned index agree again.
    selected_tool = no_tool;
  first:
    COUNT(2);
    if (tool_count == 0) goto none;
    COUNT(2);
    selected_tool = tool_list[0];
    D0 = 0;
    goto done;
  none:
    COUNT(1);
    D0 = no_tool;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(get_first_item)

// D1: the current index, D0: the new one (signed bytes).
ROUTINE(find_next_item)
    COUNT(4);
    D1 = sign_extend8(arg(2));
    if (D1 != no_tool) goto stick;
    COUNT(1);
    D0 = no_tool;
    RTS();
  stick:
    COUNT(3);
    // Only the low byte is the stick code. A code above 8 has no table entry and returns the index
    // unchanged.
    D0 = arg(1) & 0xFFu;
    if (D0 <= 8) goto dispatch;
    COUNT(2);
    D0 = D1;
    RTS();
  dispatch:
    COUNT(3);
    JUMP(stick_move_base + read16_signed(stick_move_table_at + 2 * D0));

  // Entries 0 and 5 are column tops and stay put; without the second test, 5 would step to 4, the
  // bottom of the other column.
  LABEL(up, move_up_at);
    COUNT(2);
    if (int32_t(D1) >= 5) goto up_right;
    COUNT(2);
    if (D1 == 0) goto stay;
    goto up_step;
  up_right:
    COUNT(2);
    if (D1 == 5) goto stay;
  up_step:
    COUNT(1);
    D0 = D1 - 1;
    goto listed;

  LABEL(down, move_down_at);
    COUNT(2);
    if (int32_t(D1) <= 4) goto down_left;
    COUNT(2);
    if (D1 == 9) goto stay;
    goto down_step;
  down_left:
    COUNT(2);
    if (D1 == 4) goto stay;
  down_step:
    COUNT(1);
    D0 = D1 + 1;
    goto listed;
  stay:
    COUNT(1);
    D0 = D1;
  listed:
    COUNT(3);
    // The target must hold a tool: with three tools listed, down from 2 reaches entry 3, finds 99
    // and returns no move.
    if (tool_list[D0] != no_tool) goto result;
    COUNT(1);
    D0 = no_tool;
  result:
    COUNT(1);
    RTS();

  LABEL(left, move_left_at);
    COUNT(2);
    // Only the right column can go left, to the same row: 7 becomes 2.
    if (int32_t(D1) < 5 || int32_t(D1) > 9) goto none;
    COUNT(2);
    D0 = D1 - 5;
    goto listed;

  LABEL(right, move_right_at);
    COUNT(2);
    if (int32_t(D1) > 4) goto none;
    COUNT(2);
    D0 = D1 + 5;
    goto listed;

  LABEL(no_move, move_none_at);
  // Returns directly, without the check at listed, because 99 is no valid position in tool_list.
  none:
    COUNT(2);
    D0 = no_tool;
    RTS();
END_ROUTINE(find_next_item)
