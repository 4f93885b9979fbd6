// Tool drawing on plane A: the table of picture routines from the playfield
// data, the per-frame draw on the page being built and the erase of what the
// other page still shows, removed tools included.
#include "game/items/playfield_tools.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t image_offsets = 12;
constexpr uint32_t image_code = 156;
constexpr int32_t window_left = -8;
constexpr int32_t window_right = 99;
constexpr int32_t window_top = 0;
constexpr int32_t window_bottom = 55;
constexpr uint32_t flash_below = 32;
constexpr uint32_t saved_bytes = 8;   // D7 and A4 below the frame

bool flashing_kind(uint8_t kind) { return kind == 102 || kind == 104 || kind == 103 || kind == 111 || kind == 112; }

void log_tool_image(uint32_t image) {
    if (log_first_time(tool_image_logged))
        log_message(1, "a tool has image %u, which has no picture; it is not drawn", image);
}

}  // namespace

bool tool_image_logged = false;

// load_tool_imagery(block): tool_images[i] = the offset at block + 12 + 4i,
// counted from block + 156. D1 = i.
ROUTINE(load_tool_imagery)
    COUNT(2);
    D1 = 0;
  LOOP(images);
    COUNT(6);
    tool_images[D1] = read32(arg(1) + image_offsets + 4 * D1) + arg(1) + image_code;
    D1 += 1;
    if (D1 < tool_image_count) AGAIN(images);
    COUNT(1);
    RTS();
END_ROUTINE(load_tool_imagery)

// draw_tools(page): every record's view moves on one frame; a live tool
// inside the window is drawn unless it flashes off or has no picture.
// D7 = index, A4 = record, D0/D1 = view position in units.
ROUTINE(draw_tools)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a4);
    D7 = 0;
  LOOP(records);
    COUNT(14);
    A4 = tool_record(D7);
    write16(A4 + tool_last_view_x, read16(A4 + tool_view_x));
    write16(A4 + tool_last_view_y, read16(A4 + tool_view_y));
    write8(A4 + tool_was_on_screen, read8(A4 + tool_on_screen));
    D0 = read16_signed(A4 + tool_map_x) - uint32_t(pf_x);
    D1 = read16_signed(A4 + tool_map_y) - uint32_t(pf_y);
    write16(A4 + tool_view_x, uint16_t(read16(A4 + tool_map_x) - uint32_t(pf_x)));
    write16(A4 + tool_view_y, uint16_t(read16(A4 + tool_map_y) - uint32_t(pf_y)));
    if (int32_t(D0) >= window_left && int32_t(D0) <= window_right && int32_t(D1) >= window_top &&
        int32_t(D1) <= window_bottom)
        goto inside;
    COUNT(2);
    write8(A4 + tool_on_screen, 0);
    goto next;
  inside:
    COUNT(3);
    write8(A4 + tool_on_screen, 1);
    if (read8(A4 + tool_kind) == tool_free) goto next;
    COUNT(6);
    if (flashing_kind(read8(A4 + tool_kind)) && read16(A4 + tool_timer) < flash_below &&
        (read16(A4 + tool_timer) & 1) != 0)
        goto next;
    COUNT(3);
    if (read8(A4 + tool_image) >= fake_bombs_image && read8(A4 + tool_image) <= fake_oil_image) goto next;
    COUNT(2);
    if (read8(A4 + tool_image) < tool_image_count) goto draw;
    log_tool_image(read8(A4 + tool_image));
    goto next;
  draw:
    COUNT(7);
    A0 = tool_images[read8(A4 + tool_image)];
    push_args({D0 * 4, D1 * 4, draw_buffer + frame_arg(1), row_offsets});
    CALL_GUEST(A0);
    COUNT(2);
    A4 = tool_record(D7);
    picture_return("tool image", read8(A4 + tool_image), A6 - saved_bytes);
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < tool_records) AGAIN(records);
    COUNT(3);
    restore_registers(reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(draw_tools)

// erase_tools(page): the block drawn on this page one frame ago, and the
// erasures a removed tool still owes (1 becomes 2; 2 ends them).
ROUTINE(erase_tools)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a4);
    D7 = 0;
  LOOP(records);
    COUNT(4);
    A4 = tool_record(D7);
    if (read8(A4 + tool_was_on_screen) == 0 && read8(A4 + tool_erase_left) == 0) goto owed;
    COUNT(4);
    push_args({uint32_t(read16_signed(A4 + tool_last_view_x)), uint32_t(read16_signed(A4 + tool_last_view_y)),
               draw_buffer + frame_arg(1)});
    CALL(erase_block_16x16);
    COUNT(2);
    A7 += 12;
    A4 = tool_record(D7);
  owed:
    COUNT(2);
    if (read8(A4 + tool_erase_left) != 1) goto second;
    COUNT(2);
    write8(A4 + tool_erase_left, 2);
    goto next;
  second:
    COUNT(2);
    if (read8(A4 + tool_erase_left) != 2) goto next;
    COUNT(3);
    write8(A4 + tool_erase_left, 0);
    write8(A4 + tool_on_screen, 0);
    write8(A4 + tool_was_on_screen, 0);
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < tool_records) AGAIN(records);
    COUNT(3);
    restore_registers(reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(erase_tools)
