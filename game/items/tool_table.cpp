// The playfield's tool table: placing and deleting records, the set-up for a
// visit, the once-per-frame timers, and the shop's wares with their sold-out
// placeholders.
#include "game/items/playfield_tools.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t tool_class_tools = 1;
constexpr uint32_t bomb_lifetime_end = 1;

}  // namespace

// add_to_playfield_tools(class, id, x, y, image, timer): the first record that
// is free and owes no erasure (D7 = index, A4 = record); D0 1 placed, 0 full.
ROUTINE(add_to_playfield_tools)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a4);
    D7 = 0;
  LOOP(records);
    COUNT(5);
    A4 = tool_record(D7);
    if (read8(A4 + tool_kind) == tool_free && read8(A4 + tool_erase_left) == 0) goto take;
    COUNT(3);
    D7 += 1;
    if (D7 < tool_records) AGAIN(records);
    COUNT(2);
    D0 = 0;
    goto done;
  take:
    COUNT(20);
    write8(A4 + tool_kind, uint8_t((frame_arg(1) & 0xFF) * 100 + sign_extend8(frame_arg(2))));
    write16(A4 + tool_map_x, uint16_t(frame_arg(3)));
    write16(A4 + tool_map_y, uint16_t(frame_arg(4)));
    write16(A4 + tool_view_x, uint16_t(frame_arg(3) - uint32_t(pf_x)));
    write16(A4 + tool_view_y, uint16_t(frame_arg(4) - uint32_t(pf_y)));
    write16(A4 + tool_last_view_x, read16(A4 + tool_view_x));
    write16(A4 + tool_last_view_y, read16(A4 + tool_view_y));
    write8(A4 + tool_image, uint8_t(frame_arg(5)));
    write16(A4 + tool_timer, uint16_t(frame_arg(6)));
    write8(A4 + tool_on_screen, 0);
    write8(A4 + tool_was_on_screen, 0);
    write8(A4 + tool_erase_left, 0);
    D0 = 1;
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(add_to_playfield_tools)

// delete_tool(index): a shown tool owes one more erasure; one not shown is
// free at once.
ROUTINE(delete_tool)
    COUNT(5);
    A0 = tool_record(arg(1) & 0xFF);
    write8(A0 + tool_kind, tool_free);
    if (read8(A0 + tool_on_screen) == 0) RTS();
    COUNT(2);
    write8(A0 + tool_erase_left, 2);
    RTS();
END_ROUTINE(delete_tool)

// create_playfield_tools(playfield): every record cleared; the three wares on
// the shop; then each permanent tool of this playfield not yet owned (D7 =
// index, A4 = record or place).
ROUTINE(create_playfield_tools)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a4);
    D7 = 0;
  LOOP(clear);
    COUNT(16);
    A4 = tool_record(D7);
    write8(A4 + tool_kind, tool_free);
    write16(A4 + tool_map_x, 0);
    write16(A4 + tool_map_y, 0);
    write16(A4 + tool_view_x, 0);
    write16(A4 + tool_view_y, 0);
    write16(A4 + tool_last_view_x, 0);
    write16(A4 + tool_last_view_y, 0);
    write16(A4 + tool_timer, 0);
    write8(A4 + tool_image, 0);
    write8(A4 + tool_on_screen, 0);
    write8(A4 + tool_was_on_screen, 0);
    write8(A4 + tool_erase_left, 0);
    D7 += 1;
    if (D7 < tool_records) AGAIN(clear);
    COUNT(2);
    if (frame_arg(1) != shop_playfield) goto perm_places;
    COUNT(1);
    CALL(add_bombs_to_buy);
    COUNT(1);
    CALL(add_ropes_to_buy);
    COUNT(1);
    CALL(add_oil_to_buy);
  perm_places:
    COUNT(1);
    D7 = 0;
  LOOP(places);
    COUNT(4);
    A4 = perm_tools.address() + perm_place_size * D7;
    if (read8(A4 + perm_place_playfield) != frame_arg(1)) goto next;
    COUNT(2);
    push_args({D7});
    CALL(check_if_have_tool);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto next;
    COUNT(8);
    A4 = perm_tools.address() + perm_place_size * D7;
    push_args({0, D7, uint32_t(read16_signed(A4 + perm_place_x)), uint32_t(read16_signed(A4 + perm_place_y)),
               read8(A4 + perm_place_image), 0});
    CALL(add_to_playfield_tools);
    COUNT(1);
    A7 += 24;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < perm_places) AGAIN(places);
    COUNT(3);
    restore_registers(reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(create_playfield_tools)

// update_tools: each live record's timer runs down; at 1 a bomb explodes, a
// placeholder brings its ware back, and the record is deleted (D7 = index,
// A4 = record).
ROUTINE(update_tools)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a4);
    D7 = 0;
  LOOP(records);
    COUNT(4);
    A4 = tool_record(D7);
    if (read8(A4 + tool_kind) == tool_free) goto next;
    COUNT(2);
    if (read16(A4 + tool_timer) == 0) goto tested;
    COUNT(1);
    write16(A4 + tool_timer, uint16_t(read16(A4 + tool_timer) - 1));
  tested:
    COUNT(2);
    if (read16(A4 + tool_timer) != bomb_lifetime_end) goto next;
    COUNT(2);
    if (read8(A4 + tool_kind) != burning_bomb_kind) goto ware;
    COUNT(2);
    push_args({D7});
    CALL(explode_bomb);
    COUNT(2);
    A7 += 4;
    goto remove;
  ware:
    COUNT(2);
    if (read8(A4 + tool_image) != fake_bombs_image) goto ropes;
    COUNT(1);
    CALL(add_bombs_to_buy);
    COUNT(1);
    goto remove;
  ropes:
    COUNT(2);
    if (read8(A4 + tool_image) != fake_ropes_image) goto oil;
    COUNT(1);
    CALL(add_ropes_to_buy);
    COUNT(1);
    goto remove;
  oil:
    COUNT(2);
    if (read8(A4 + tool_image) != fake_oil_image) goto remove;
    COUNT(1);
    CALL(add_oil_to_buy);
  remove:
    COUNT(2);
    push_args({D7});
    CALL(delete_tool);
    COUNT(1);
    A7 += 4;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < tool_records) AGAIN(records);
    COUNT(3);
    restore_registers(reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(update_tools)

// The wares and placeholders: add_to_playfield_tools with fixed arguments,
// its D0 the result.
#define WARE(name, id, x, y, image, timer)                                    \
    ROUTINE(name)                                                             \
        COUNT(7);                                                             \
        push_args({tool_class_tools, (id), (x), (y), (image), (timer)});     \
        CALL(add_to_playfield_tools);                                         \
        COUNT(2);                                                             \
        A7 += 24;                                                             \
        RTS();                                                                \
    END_ROUTINE(name)

WARE(add_bombs_to_buy, 6, 34, 47, 6, 0)
WARE(add_fake_bombs, 25, 34, 47, 25, 16)
WARE(add_ropes_to_buy, 8, 77, 32, 8, 0)
WARE(add_fake_ropes, 26, 77, 32, 26, 16)
WARE(add_oil_to_buy, 7, 47, 32, 7, 0)
WARE(add_fake_oil, 27, 47, 32, 27, 16)

#undef WARE
