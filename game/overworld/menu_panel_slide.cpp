// The menu panel's slide: each step writes the 240 line starts of one panel
// position into the plane-A page table not on display, one field later, and
// flips to it. The panel is a scroll unrolled from the top: the top band
// (buffer lines 13 to 28) stays, the bottom band (212 to 222) travels down
// and the body (29 to 211) shows at its place above it; screen lines the
// panel does not cover show buffer line 0, which the drawing leaves empty.
#include "game/overworld/main_menu.h"

#include "game/lib/globals.h"

namespace {

constexpr int32_t top_band_first = 13, top_band_last = 28;
constexpr int32_t bottom_band_last = 222, bottom_band_lines = 11;
constexpr int32_t top_band_lines = 16;
constexpr int32_t hidden_first = 223;

// The line table of position p (from screen line 239 up), with the
// instruction counts of its writes. Only the table's own 240 entries are
// written, whatever p is.
void fill_panel_lines(int32_t p) {
    const uint32_t table = plane_A_line_table;
    const uint32_t base = (uint32_t(plane_A_buf0) & 0xFFFFFF) | line_start_instruction;
    auto put = [&](int32_t screen, uint32_t instruction) {
        COUNT(3);
        if (screen >= 0 && screen < int32_t(panel_lines)) write32(table + 4 * uint32_t(screen), instruction);
    };
    auto line = [&](int32_t n) { return base + panel_stride * uint32_t(n); };
    int32_t s = int32_t(panel_lines) - 1;
    for (; s >= hidden_first; s--) put(s, base);
    const int32_t q = p > int32_t(slide_full_position) ? int32_t(slide_full_position) : p;
    for (; s > q && s >= 0; s--) put(s, base);
    int32_t c = q;
    for (int32_t k = 0; k < bottom_band_lines && c > 0; k++, c--) put(c, line(bottom_band_last - k));
    for (; c > top_band_last; c--) put(c, line(c));
    for (int32_t k = 0; k < top_band_lines && c >= 0; k++, c--) put(c, line(top_band_last - k));
    for (; c >= 0; c--) put(c, base);
}

}  // namespace

// scroll_position(p): the table filled, one field waited, then written into
// the page not shown (kept in D7) and chained to the head.
ROUTINE(scroll_position)
    COUNT(4);
    save_registers(reg_d7);
    fill_panel_lines(int32_t(saved_arg(reg_d7, 1)));
    CALL(wait_for_line_event);
    COUNT(3);
    D7 = page_A == 1 ? uint32_t(lct_A0) : uint32_t(lct_A1);
    COUNT(8);
    push_args({video_path, D7, 0, 0, panel_lines, 1, plane_A_line_table});
    CALL(dc_write_lct);
    COUNT(7);
    A7 += 28;
    push_args({video_path, lct_A_head, 2, D7, 0});
    CALL(dc_llnk);
    COUNT(2);
    A7 += 20;
    CALL(flip_A);
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(scroll_position)

// The slide in: closed, 80 steps of 3 (the music of a running game lowered
// with them unless keep_music_level says not to), fully open. D7 = p.
ROUTINE(mmenu_scroll_down)
    COUNT(3);
    save_registers(reg_d7);
    push_args({0});
    CALL(scroll_position);
    COUNT(1);
    A7 += 4;
    CALL(plane_A_over_B);
    COUNT(1);
    D7 = 0;
  LOOP(step);
    COUNT(4);
    if (game_started == 0 || keep_music_level != 0) goto position;
    D0 = D7;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(1);
    push_args({D0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
  position:
    COUNT(1);
    push_args({D7});
    CALL(scroll_position);
    COUNT(4);
    A7 += 4;
    D7 += slide_step;
    if (D7 < panel_lines) AGAIN(step);
    COUNT(1);
    push_args({slide_open_position});
    CALL(scroll_position);
    COUNT(6);
    A7 += 4;
    keep_music_level = 0;
    mmenu_panel_in = 1;
    mmenu_panel_open = 1;
    if (game_started == 0) goto done;
    COUNT(1);
    push_args({127});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(mmenu_scroll_down)

// The slide away from 239 down by 3 to 2 (D7 = p, D6 the divisor of the
// fading music, D5 the brightness of a quit's fade), then closed.
ROUTINE(mmenu_scroll_up)
    COUNT(4);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    D6 = attenuation_level != 0 ? 2 : 1;
    CALL(plane_A_over_B);
    COUNT(1);
    D7 = slide_open_position;
  LOOP(step);
    COUNT(2);
    if (mmenu_quit_chosen == 0) goto not_quit;
    COUNT(2);
    D0 = D7;
    D1 = 63;
    CALL(lib_mul32);
    COUNT(2);
    D1 = 239;
    CALL(lib_sdiv32);
    COUNT(2);
    D5 = D0;
    push_args({lct_A0, 0, D5});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    push_args({lct_A1, 0, D5});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    push_args({lct_B0, 1, D5});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    push_args({lct_B1, 1, D5});
    CALL(set_icf);
    COUNT(1);
    A7 += 12;
    goto fade_music;
  not_quit:
    COUNT(3);
    if (mmenu_help_chosen == 0 && mmenu_start_chosen == 0) goto not_chosen;
  fade_music:
    COUNT(2);
    D0 = D7;
    D1 = D6;
    CALL(lib_sdiv32);
    COUNT(3);
    push_args({255 - D0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
    goto position;
  not_chosen:
    COUNT(2);
    if (game_started == 0) goto position;
    COUNT(2);
    D0 = D7;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(1);
    push_args({D0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
  position:
    COUNT(1);
    push_args({D7});
    CALL(scroll_position);
    COUNT(3);
    A7 += 4;
    D7 -= slide_step;
    if (int32_t(D7) >= 0) AGAIN(step);
    COUNT(1);
    push_args({0});
    CALL(scroll_position);
    COUNT(1);
    A7 += 4;
    CALL(plane_B_over_A);
    COUNT(5);
    mmenu_panel_in = 0;
    D0 = mmenu_quit_chosen != 0 || mmenu_start_chosen != 0 || mmenu_help_chosen != 0 ? 255 : 0;
    push_args({D0});
    CALL(sattenuation);
    COUNT(3);
    A7 += 4;
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mmenu_scroll_up)

// Rolled open from just below the panel title's underline (font_height + 35).
ROUTINE(mmenu_scroll_down_intermediate)
    COUNT(3);
    save_registers(reg_d7);
    D7 = font_height + 35;
  LOOP(step);
    COUNT(2);
    if (int32_t(D7) >= int32_t(panel_lines)) goto open;
    push_args({D7});
    CALL(scroll_position);
    COUNT(3);
    A7 += 4;
    D7 += slide_step;
    AGAIN(step);
  open:
    COUNT(1);
    push_args({slide_open_position});
    CALL(scroll_position);
    COUNT(4);
    A7 += 4;
    mmenu_panel_open = 1;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(mmenu_scroll_down_intermediate)

// Rolled up until the bottom band sits below the panel title's underline.
ROUTINE(mmenu_scroll_up_intermediate)
    COUNT(3);
    save_registers(reg_d7);
    D7 = slide_open_position;
  LOOP(step);
    COUNT(3);
    if (int32_t(D7) < int32_t(font_height + 35)) goto rolled_up;
    push_args({D7});
    CALL(scroll_position);
    COUNT(3);
    A7 += 4;
    D7 -= slide_step;
    AGAIN(step);
  rolled_up:
    COUNT(3);
    mmenu_panel_open = 0;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(mmenu_scroll_up_intermediate)
