// scroll_world's frame: hold_x at A6-4, hold_y at A6-8, scrolled at A6-12 and
// moved at A6-16, longs, all surviving the field waits.
#include "game/overworld/map_screen.h"

#include <algorithm>

#include "game/lib/globals.h"
#include "game/overworld/hotspots.h"
#include "game/overworld/map_view.h"
#include "game/playfield/colour_cycling.h"
#include "runtime/machine/log.h"

// Runs the overworld screen as one routine that returns the chosen area in D0. scroll_world
// restores the saved cursor, then loops: it reads the pointer, or takes a help step in its place,
// and turns pointer movement into steps through take_step. move_axis spends each step on the
// cursor or on the scroll offset, which move_map then shows. The pointer is put back to its rest
// point so that only its direction counts. Cursor and scroll are saved again just before an area
// is returned.
bool bad_area_logged = false;

namespace {

constexpr int32_t frame_bytes = 16;
FRAME_LOCAL(hold_x_local, -4, i32)
FRAME_LOCAL(hold_y_local, -8, i32)
FRAME_LOCAL(scrolled_local, -12, i32)
FRAME_LOCAL(moved_local, -16, i32)

constexpr int32_t scroll_left_at = 128, scroll_right_at = 256;
constexpr int32_t scroll_up_at = 80, scroll_down_at = 160;
constexpr int32_t cursor_min = 20, cursor_max_x = 354, cursor_max_y = 226;
// Inclusive bounds in halved pointer units; past them the pointer is put back to rest, so a long
// push in one direction does not run out of room.
constexpr int32_t pointer_min = 20, pointer_max_x = 364, pointer_max_y = 220;

// One axis's step from the pointer's direction, held for five fields after
// it stops.
template <typename Hold, typename Step>
void take_step(int32_t now, int32_t before, const Hold& hold, const Step& step) {
    COUNT(3);
    // With a hold of 5, the step of 2 from the last movement is repeated for five still fields, 10
    // units more, and the sixth still field zeroes it. Hold and Step are proxies, assigned through
    // const references.
    if (now == before) {
        COUNT(2);
        if (hold > 0) hold -= 1;
        else step = 0;
        return;
    }
    COUNT(4);
    hold = map_step_hold;
    step = now > before ? map_step : -map_step;
}

// The cursor moves on the screen, or the map scrolls under a cursor held at
// the edge; sets scrolled or moved.
template <typename Cursor, typename Scroll>
void move_axis(int32_t step, const Cursor& cursor, const Scroll& scroll, int32_t low_edge, int32_t high_edge,
               int32_t scroll_limit, int32_t cursor_max) {
    COUNT(2);
    if (step > 0) {
        COUNT(4);
        // Scrolling goes first while the map has room. On x, cursor 256 and scroll 319 with step 2
        // give scroll 320 and the cursor held at 256; the next field finds the scroll at its limit
        // and moves the cursor to 258, on up to 354.
        if (cursor >= high_edge && scroll < scroll_limit) {
            COUNT(5);
            scroll = std::min<int32_t>(scroll + step, scroll_limit);
            cursor = high_edge;
            scrolled_local = 1;
            return;
        }
        COUNT(4);
        cursor = std::min<int32_t>(cursor + step, cursor_max);
        moved_local = 1;
    } else if (step < 0) {
        COUNT(4);
        if (cursor <= low_edge && scroll > 0) {
            COUNT(5);
            scroll = std::max<int32_t>(scroll + step, 0);
            cursor = low_edge;
            scrolled_local = 1;
            return;
        }
        COUNT(4);
        cursor = std::max<int32_t>(cursor + step, cursor_min);
        moved_local = 1;
    }
}

bool pointer_outside() {
    return pointer_x < pointer_min || pointer_x > pointer_max_x || pointer_y < pointer_min || pointer_y > pointer_max_y;
}

bool area_known(uint32_t area) {
    // Areas 0 to 14 pass. The comparison is unsigned, so a word with its top bit set is refused
    // too.
    if (area < world_areas) return true;
    if (log_first_time(bad_area_logged))
        log_message(1, "hotspot %d leads to area %u, past the %u areas; not chosen", int32_t(current_label), area,
                    world_areas);
    return false;
}

}  // namespace

ROUTINE(scroll_world)
    COUNT(14);
    link_a6(-frame_bytes);
    scrolled_local = 0;
    moved_local = 0;
    hold_x_local = 0;
    hold_y_local = 0;
    pointer_buttons = 0;
    map_step_y = 0;
    map_step_x = 0;
    map_cursor_x = saved_cursor_x;
    map_cursor_y = saved_cursor_y;
    pointer_x = pointer_rest_x;
    pointer_y = pointer_rest_y;
    pointer_prev_x = pointer_rest_x;
    pointer_prev_y = pointer_rest_y;
    // Pointer and cursor positions are kept at half the driver's units: rest point (192, 120) is
    // sent as (384, 240), and pt_read's results are halved again.
    push_args({video_path, uint32_t(pointer_x * 2), uint32_t(pointer_y * 2)});
    CALL(pt_set_position);
    COUNT(3);
    A7 += 12;
    push_args({video_path, uint32_t(map_cursor_x * 2), uint32_t(map_cursor_y * 2)});
    CALL(gc_position);
    COUNT(3);
    A7 += 12;
    push_args({video_path});
    CALL(gc_show);
    COUNT(4);
    A7 += 4;
    bg_cycle_on = 1;
    D0 = 0;
  LOOP(ranges);
    COUNT(6);
    bg_cycle_first[D0] = world_cycle_first[D0];
    bg_cycle_count[D0] = int16_t(world_cycle_count[D0]);
    bg_cycle_period[D0] = world_cycle_period[D0];
    // Each countdown starts at its full period.
    bg_cycle_countdown[D0] = world_cycle_period[D0];
    D0 += 1;
    if (D0 < bg_cycle_ranges) AGAIN(ranges);
    CALL(read_bg_cycle_colors);
    COUNT(1);
    CALL(init_map);
    COUNT(4);
    current_label = no_label;
    if (help_mode != 0 && help_script_ptr == uint32_t(help_script_idle.address())) goto field;
    CALL(check_world_hotspots);

  LOOP(field);
    COUNT(2);
    if (help_mode != 0) goto help_input;
    COUNT(2);
    if (play_done == 0) goto read_pointer;
    CALL(play_overworld_music);
  read_pointer:
    COUNT(5);
    push_args({video_path, pointer_buttons.address(), pointer_x.address(), pointer_y.address()});
    CALL(pt_read);
    COUNT(6);
    A7 += 16;
    pointer_x = pointer_x >> 1;
    pointer_y = pointer_y >> 1;
    // Only two button bits are kept. The tests below want exactly 1 or exactly 2, so both together
    // (3) choose nothing and open no menu, yet still count as activity for the dimmer.
    pointer_buttons &= 3;
    goto dimming;
  help_input:
    COUNT(3);
    if (play_done == 0 || voice_queue_active == 0) goto help_step;
    COUNT(4);
    A0 = voice_queue_ptr;
    // The queue advances one byte for each voice started.
    voice_queue_ptr = A0 + 1;
    push_args({uint32_t(read8(A0))});
    CALL(start_voice_over);
    COUNT(1);
    A7 += 4;
  help_step:
    COUNT(1);
    CALL(get_help_instruction);

  dimming:
    COUNT(8);
    D0 = (pointer_x != pointer_prev_x || pointer_y != pointer_prev_y || pointer_buttons != 0) ? 1 : 0;
    push_args({D0, map_idle_limit, 1, 1, 1});
    CALL(screen_dimmer);
    COUNT(3);
    A7 += 20;
    if (pointer_buttons != 1 || current_label == no_label) goto menu;
    COUNT(3);
    // A refused area drops through to the steps, as buttons is 1 and not 2, so the click is
    // ignored and the map keeps running.
    if (!area_known(hotspot_word(uint32_t(current_label), hotspot_area))) goto menu;
    // init_map sets map_active to 1 first, so the routine leaves with lct_B0 linked for display.
    CALL(init_map);
    COUNT(8);
    saved_cursor_x = map_cursor_x;
    saved_cursor_y = map_cursor_y;
    saved_scroll_x = map_scroll_x;
    saved_scroll_y = map_scroll_y;
    // Loaded last, since init_map's move_map works in D0.
    D0 = hotspot_word(uint32_t(current_label), hotspot_area);
    unlink_a6();
    RTS();

  menu:
    COUNT(2);
    if (pointer_buttons != 2) goto steps;
    COUNT(2);
    if (current_label == no_label) goto open_menu;
    CALL(noshow_label);
  open_menu:
    COUNT(1);
    CALL(do_mmenu_code);
    COUNT(2);
    // Cleared before the check, so the label from before the menu is not carried over.
    current_label = no_label;
    CALL(check_world_hotspots);

  steps:
    take_step(pointer_x, pointer_prev_x, hold_x_local, map_step_x);
    take_step(pointer_y, pointer_prev_y, hold_y_local, map_step_y);
    move_axis(map_step_x, map_cursor_x, map_scroll_x, scroll_left_at, scroll_right_at, map_scroll_x_limit,
              cursor_max_x);
    move_axis(map_step_y, map_cursor_y, map_scroll_y, scroll_up_at, scroll_down_at, map_scroll_y_limit,
              cursor_max_y);
    COUNT(6);
    if ((scrolled_local != 0 || moved_local != 0) && !pointer_outside()) goto hotspots_test;
    COUNT(4);
    pointer_x = pointer_rest_x;
    pointer_y = pointer_rest_y;
    push_args({video_path, uint32_t(pointer_rest_x * 2), uint32_t(pointer_rest_y * 2)});
    CALL(pt_set_position);
    COUNT(1);
    A7 += 12;
  hotspots_test:
    COUNT(1);
    CALL(check_world_hotspots);
    COUNT(5);
    // Both flags stay set from here on, so move_map runs in every pass, and its
    // wait_for_line_event paces the loop to the fields.
    scrolled_local = 1;
    moved_local = 1;
    push_args({video_path, uint32_t(map_cursor_x * 2), uint32_t(map_cursor_y * 2)});
    CALL(gc_position);
    COUNT(3);
    A7 += 12;
    if (scrolled_local == 0) goto colours;
    CALL(move_map);
  colours:
    COUNT(3);
    // Copied after any return to rest, so that jump is not taken for movement in the next pass.
    pointer_prev_x = pointer_x;
    pointer_prev_y = pointer_y;
    CALL(cycle_bg_colors);
    COUNT(3);
    push_args({video_path, fct_B, bg_cycle_fct_entry, bg_cycle_entries, uint32_t(bg_cycle_colors.address())});
    CALL(dc_write_fct);
    COUNT(2);
    A7 += 20;
    AGAIN(field);
END_ROUTINE(scroll_world)
