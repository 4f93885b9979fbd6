// The playfield visit. drop_sprite keeps its working values in its frame
// (LINK A6,-24): the page offsets, the scroll result, the layer and slot of
// the draw and erase passes, and the two flags of the visit; nothing of the
// visit lives in a register across a call, since the drawing code of the
// playfield data may use them all.
#include "game/playfield/playfield_visit.h"

#include "game/core/buffer_layout.h"
#include "game/core/signal_handler.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/death_screen.h"
#include "game/playfield/map_cells.h"
#include "game/playfield/sprite_slots.h"
#include "runtime/machine/log.h"

namespace {

// drop_sprite's frame.
constexpr int32_t frame_bytes = 24;
FRAME_LOCAL(draw_offset, -4, u32)     // the page drawn now
FRAME_LOCAL(shown_offset, -8, u32)    // the page on show
FRAME_LOCAL(scrolled, -12, u32)       // check_screen_edges' result
FRAME_LOCAL(layer, -16, u32)          // 5 down to 1
FRAME_LOCAL(slot, -20, u32)           // 1 to 20
FRAME_LOCAL(entry_fade, -21, u8)      // the entry animation not played
FRAME_LOCAL(input_live, -22, u8)      // set after the first frame
// A7 before the pushes of a frame_draw_call: the frame and the saved D7.
constexpr uint32_t draw_stack = uint32_t(-frame_bytes - 4);

constexpr uint32_t page_stride = 416;
constexpr uint32_t hero_rows_minus_one = 55;
constexpr uint32_t first_layer = 5;
constexpr uint32_t hero_layer = 3;
constexpr uint32_t last_enemy_slot = 20;
constexpr uint16_t burst_end = 999;
constexpr uint32_t flash_frames = 64;
constexpr uint32_t hazard_sound = 12;
constexpr uint32_t kill_cause_burst = 99;
constexpr uint32_t dimmer_limit = 13500;
constexpr uint32_t glove_clear_power = 5;
constexpr uint32_t bg_cycle_ranges = 6;
constexpr uint32_t bg_cycle_fct_entry = 126;
constexpr uint32_t sprite_cycle_fct_entry = 110;
constexpr uint32_t cycle_fct_count = 16;
constexpr uint32_t lct_A_head_line = 2;
constexpr uint32_t last_death = 3;
constexpr uint32_t first_woken_slot = 4;
constexpr uint32_t second_woken_slot = 5;

// The address of slot 0's image that word 0 of its current action macro names.
uint32_t hero_action_image() {
    uint32_t action = hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size;
    uint32_t word = read16(read32(action + action_entry::macro));
    return read32(slot_images + 4 * word);
}

// The burst of a killed slot: image slot_killed_flash[s] (from 1) of
// burst_frames, its drawing code, and whether it has run out.
uint16_t burst_image(uint32_t s) { return read16(burst_frames.address() + 2 * (slot_killed_flash[s] - 1u)); }
uint32_t burst_code(uint32_t s) { return read32(projectile_images.address() + 4 * uint32_t(burst_image(s))); }
bool burst_over(uint32_t s) { return burst_image(s) == burst_end; }

uint32_t enemy_draw_x(uint32_t s) { return uint32_t(4 * slot_x[s] - pf_scroll_x); }
uint32_t enemy_draw_y(uint32_t s) { return uint32_t(4 * slot_y[s] - pf_scroll_y); }
uint8_t slot_layer(uint32_t s) { return read8(slot_info[s] + sprite_info::layer); }

// An enemy drawn into a page: where it stands in the view, for the erase pass.
void record_drawn(uint32_t s) {
    slot_screen_x[s] = slot_x[s] - pf_x;
    slot_screen_y[s] = slot_y[s] - pf_y;
    slot_present[s] = 1;
}

// Where the view stood, for the next frame's scroll.
void keep_view_place() {
    hero_prev_view_x = hero_view_x;
    hero_prev_view_y = hero_view_y;
}

// After an event animation: the hero's blow and the weapon spent, nothing pending.
void end_animation_requests() {
    slot_hit_power[0] = 0;
    weapon_mode = 0;
    pending_animation = -1;
}

// The idle counts from 0 and the hero not jumping; both colour cyclings on,
// their countdowns from the start.
void restart_idle_and_cycling() {
    hero_idle_frames = 0;
    stick_idle_count = 0;
    hero_jumping = 0;
    bg_cycle_on = 1;
    sprite_cycle_on = 1;
    for (uint32_t i = 0; i < bg_cycle_ranges; i++) bg_cycle_countdown[i] = bg_cycle_period[i];
}

// No press, kill, animation delay, leave request or bomb carried into the visit.
void clear_visit_requests() {
    pointer_buttons = 0;
    hero_killed = 0;
    animation_delay = 0;
    leave_playfield = 0;
    bomb_state = 0;
}

// The exit code of the hero's exit zone, A0 his block_info.
bool in_exit_zone() {
    A0 = slot_block_info[0];
    return read8(A0 + block_info::exit_zone) != 0;
}
uint32_t exit_zone_code() {
    A0 = slot_block_info[0];
    return exit_cell_code(read8(A0 + block_info::exit_zone));
}

// D0 = 1 when the stick or a button (of the two) is down, the dimmer's activity.
void note_activity() {
    COUNT(3);
    D0 = 1;
    if (stick_direction != 0) return;
    COUNT(3);
    pointer_buttons = pointer_buttons & 3;
    if (pointer_buttons != 0) return;
    COUNT(1);
    D0 = 0;
}

// Button `button` alone and the hero alive: a new press selects the
// weapon mode of that number, a held one is taken back. The caller counts
// the test.
bool pressed_alone(uint32_t button) {
    if (pointer_buttons != button || slot_alive[0] == 0) return false;
    COUNT(2);
    if (button_hold_count == 0) {
        COUNT(2);
        weapon_mode = button;
    } else {
        COUNT(1);
        pointer_buttons = 0;
    }
    return true;
}

// Each press of one button counts once: button_hold_count counts the frames
// it is held and starts again when both are up.
void count_press() {
    if (!pressed_alone(1)) {
        COUNT(3);
        if (!pressed_alone(2)) {
            COUNT(2);
            if (pointer_buttons != 0) return;
            COUNT(1);
            button_hold_count = 0;
            return;
        }
    }
    COUNT(1);
    button_hold_count += 1;
}

// One frame of the hit flash; the period ends at 64 flashing frames, and the
// count starts again from 0 for the next one.
void count_flash() {
    hero_flash_count += 1;
    hero_draw_count = hero_flash_count;
}
void end_flash_period() {
    COUNT(2);
    if (hero_flash_count != flash_frames) return;
    COUNT(2);
    no_combat = 0;
    hero_flash_count = 0;
}

// The two enemies an event wakes.
void wake_slots() {
    slot_asleep[first_woken_slot] = 0;
    slot_alive[first_woken_slot] = 1;
    slot_asleep[second_woken_slot] = 0;
    slot_alive[second_woken_slot] = 1;
    wake_slots_request = 0;
}

}  // namespace

uint32_t exit_cell_code(uint8_t cell) {
    switch (cell) {
    case 79: return 1;
    case 84: return 2;
    case 91: return 3;
    case 89: return 4;
    case 77: return 5;
    default: return 0;
    }
}

// draw_offset = (1 - page_A) × 99,840 + 32, shown_offset = page_A × 99,840
// + 32; `after` counts the block that follows the second product.
#define VISIT_PAGES(after)                      \
    D0 = 1 - page_A;                            \
    D1 = plane_A_page_size;                     \
    CALL(lib_mul32);                            \
    COUNT(4);                                   \
    draw_offset = D0 + plane_A_head_size;       \
    D0 = page_A;                                \
    D1 = plane_A_page_size;                     \
    CALL(lib_mul32);                            \
    COUNT(after);                               \
    shown_offset = D0 + plane_A_head_size

// The pointer read after the set-up and after the subscreen: the position
// halved into pointer_x/y and their copies.
#define READ_POINTER(after)                                                                    \
    push_args({video_path, pointer_buttons.address(), pointer_x.address(), pointer_y.address()}); \
    CALL(pt_read);                                                                             \
    COUNT(after);                                                                              \
    A7 += 16;                                                                                  \
    pointer_x = pointer_x >> 1;                                                                \
    pointer_y = pointer_y >> 1;                                                                \
    pointer_prev_x = pointer_x;                                                                \
    pointer_prev_y = pointer_y

#define VISIT_RETURN(code) \
    D0 = (code);           \
    restore_registers(reg_d7); \
    unlink_a6();           \
    RTS()

// The end of the visit behind a fade; `after` counts the block after it.
#define FADE_AND_RETURN(after, code) \
    COUNT(1);                        \
    CALL(fade_out_plane_AB);         \
    COUNT(after);                    \
    VISIT_RETURN(code)

// Figure `code` of the enemy slot at work drawn into `page` by the playfield
// data's drawing code at the slot's place in the view; D7 is read from the
// frame again after it. `after` counts the block after the call.
#define DRAW_ENEMY_FIGURE(code, page, after)                                                  \
    COUNT(8);                                                                                 \
    D7 = slot;                                                                                \
    CALL_GUEST(frame_draw_call((code), D7, enemy_draw_x(D7), enemy_draw_y(D7), (page)));      \
    COUNT(after);                                                                             \
    D7 = slot;                                                                                \
    frame_draw_return((code), A6 + draw_stack)

// The hero's figure, its arguments pushed: `plain`, then on at the next
// layer, or while he cannot be hit `flashing` with the flash counted;
// `after_flash` counts the block after the flashing draw.
#define DRAW_HERO_FIGURE(plain, flashing, flash, after_flash) \
    COUNT(2);                                                 \
    if (no_combat != 0) goto flash;                           \
    COUNT(1);                                                 \
    CALL(plain);                                              \
    COUNT(2);                                                 \
    A7 += 12;                                                 \
    goto next_layer;                                          \
  flash:                                                      \
    COUNT(3);                                                 \
    count_flash();                                            \
    CALL(flashing);                                           \
    COUNT(after_flash);                                       \
    A7 += 12

// Slot s's area off the page on show, its rows first to last (from its top);
// `after` counts the block after the call.
#define ERASE_SLOT_AREA(s, first, last, after)                                                             \
    push_args({uint32_t(slot_screen_x[s]), uint32_t(slot_screen_y[s]), draw_buffer + shown_offset, (first), \
               (last)});                                                                                   \
    CALL(erase_sprite_area);                                                                               \
    COUNT(after);                                                                                          \
    A7 += 20

// A pending sign drawn into the page drawn now, then on at `done`.
#define DRAW_PENDING_SIGN(pending, display, done) \
    if (pending == 0) goto done;                  \
    COUNT(2);                                     \
    push_args({draw_offset});                     \
    CALL(display);                                \
    COUNT(1);                                     \
    A7 += 4

// An answered sign (state 1) stays one more frame (state 2), then
// `take_out` clears it from the page on show.
#define TAKE_DOWN_SIGN(state, take_out, out, done) \
    COUNT(2);                                      \
    if (state != 1) goto out;                      \
    COUNT(2);                                      \
    state = 2;                                     \
    goto done;                                     \
  out:                                             \
    COUNT(2);                                      \
    if (state != 2) goto done;                     \
    COUNT(2);                                      \
    push_args({shown_offset});                     \
    CALL(take_out);                                \
    COUNT(1);                                      \
    A7 += 4

ROUTINE(drop_sprite)
    // 1-3: the visit's flags; the cursor off; the slots cleared.
    COUNT(8);
    link_a6(-frame_bytes);
    save_registers(reg_d7);
    no_combat = 0;
    entry_fade = 1;
    input_live = 0;
    scrolled = 0;
    push_args({video_path});
    CALL(gc_hide);
    COUNT(2);
    A7 += 4;
    CALL(init_sprites);
    // 4-6: the hero, the enemies, the raft.
    COUNT(4);
    push_args({frame_arg(3), frame_arg(4)});
    CALL(init_vorn);
    COUNT(4);
    A7 += 8;
    slot_action[0] = uint8_t(D0);
    slot_macro_index[0] = 0;
    if (frame_arg(2) == 0) goto no_enemies;
    COUNT(1);
    CALL(init_enemies);
  no_enemies:
    COUNT(4);
    push_args({pf_number, frame_arg(6) & 0xFF});
    CALL(chk_raft_pos);
    // 7-8: page 0 on show.
    COUNT(7);
    A7 += 8;
    push_args({video_path, lct_A_head, lct_A_head_line, lct_A0, 0});
    CALL(dc_llnk);
    COUNT(3);
    A7 += 20;
    page_A = 0;
    VISIT_PAGES(3);
    // 9-10: the standing projectiles and the tools.
    push_args({pf_number});
    CALL(init_environment_projectiles);
    COUNT(2);
    rewrite_args({pf_number});
    CALL(create_playfield_tools);
    COUNT(3);
    A7 += 4;
    // 11-12: a repeated visit waits one field; a first one may play the
    // boss's entry animation.
    if ((frame_arg(5) & 0xFF) == 0) goto first_visit;
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(1);
    goto tools;
  first_visit:
    COUNT(3);
    push_args({pf_number});
    CALL(start_boss_first_anim);
    COUNT(3);
    A7 += 4;
    if (pending_animation < 0) goto tools;
    COUNT(2);
    push_args({draw_offset});
    CALL(back_on_playfield);
    COUNT(3);
    rewrite_args({uint32_t(pending_animation)});
    CALL(play_animation);
    COUNT(6);
    A7 += 4;
    end_animation_requests();
    entry_fade = 0;
  tools:
    // 13-14: the tools into page 0, the music.
    COUNT(2);
    push_args({plane_A_head_size});
    CALL(draw_tools);
    COUNT(2);
    rewrite_args({frame_arg(1)});
    CALL(start_music);
    // 15: the first picture, layer 5 down to 1, into page 0.
    COUNT(3);
    A7 += 4;
    layer = first_layer;
  LOOP(first_layers);
    COUNT(2);
    if (layer != hero_layer) goto first_enemies;
    COUNT(4);
    push_args({draw_buffer + plane_A_head_size, 0, page_stride});
    CALL(draw_sprite_rle);
    COUNT(2);
    A7 += 12;
    goto first_next_layer;
  first_enemies:
    COUNT(1);
    slot = 1;
  LOOP(first_slots);
    COUNT(3);
    D7 = slot;
    if (slot_layer(D7) != layer || slot_alive[D7] == 0) goto first_next_slot;
    COUNT(2);
    push_args({D7});
    CALL(check_if_on_screen);
    COUNT(2);
    A7 += 4;
    if (D0 == 0) goto first_next_slot;
    DRAW_ENEMY_FIGURE(slot_frame[D7], draw_buffer + plane_A_head_size, 8);
    record_drawn(D7);
  first_next_slot:
    COUNT(3);
    slot += 1;
    if (slot <= last_enemy_slot) AGAIN(first_slots);
  first_next_layer:
    COUNT(3);
    layer -= 1;
    if (layer != 0) AGAIN(first_layers);
    // 16-18: hearts on both pages; the planes up unless the entry
    // animation did it; one field.
    COUNT(2);
    push_args({draw_offset});
    CALL(draw_life_hearts);
    COUNT(2);
    rewrite_args({shown_offset});
    CALL(draw_life_hearts);
    COUNT(3);
    A7 += 4;
    if (entry_fade != 1) goto faded_in;
    COUNT(1);
    CALL(back_on_playfield);
  faded_in:
    COUNT(1);
    CALL(wait_for_line_event);
    // 19-20: idle counts, colour cycling restarted, the view's last place.
    COUNT(7 + 4 * bg_cycle_ranges);
    restart_idle_and_cycling();
    CALL(read_bg_cycle_colors);
    COUNT(1);
    CALL(read_sprite_cycle_colors2);
    COUNT(3);
    keep_view_place();
    CALL(init_combat);
    // 22-23: the playfield alarm, the one before deleted first.
    COUNT(4);
    frame_tick = 0;
    tick_count = 0;
    if (pf_alarm_id == uint32_t(-1)) goto new_alarm;
    COUNT(2);
    push_args({pf_alarm_id});
    CALL(lib_alarm_delete);
    COUNT(1);
    A7 += 4;
  new_alarm:
    COUNT(2);
    push_args({sig_frame_alarm, frame_alarm_period});
    CALL(lib_alarm_cycle);
    COUNT(6);
    A7 += 8;
    pf_alarm_id = D0;
    if (D0 == minus_one) fatal_error("playfield alarm could not be created");
    // 24-26: buttons, weapon and glove off; the pointer read; the visit's
    // requests cleared.
    button_hold_count = 0;
    weapon_mode = 0;
    glove_timer = 0;
    READ_POINTER(6);
    clear_visit_requests();

  LABEL(frame, drop_sprite_frame_at);
    // 1: one alarm tick.
    COUNT(2);
    if (frame_tick == 0) {
        SKIP_IDLE_PASSES(frame);   // only a signal handler at a yield changes what it tests
        AGAIN(frame);
    }
    // 2: the exit zone.
    COUNT(5);
    frame_tick = 0;
    if (!in_exit_zone() || slot_alive[0] == 0) goto cell;
    FADE_AND_RETURN(5, exit_zone_code());
  cell:
    // 3-4: the hero's cell; a hazard or a hit kills him.
    COUNT(4);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    if (hero_hazard_cell == 0 && hero_killed == 0) goto music;
    COUNT(2);
    if (slot_alive[0] == 0) goto death;
    COUNT(2);
    push_args({0});
    CALL(kill_sprite);
    COUNT(2);
    rewrite_args({hazard_sound});
    CALL(play_sound);
    COUNT(1);
    A7 += 4;
  death:
    // 5: the death, once his burst has run out.
    COUNT(3);
    if (hero_hazard_cell == 0 && hero_killed == 0) goto music;
    COUNT(2);
    if (slot_killed_flash[0] != 0) goto music;
    COUNT(2);
    push_args({death_count});
    CALL(check_for_animations);
    COUNT(6);
    A7 += 4;
    hero_killed = 0;
    death_count += 1;
    if (death_count < last_death) goto death_screen;
    FADE_AND_RETURN(4, death_game_over);
  death_screen:
    COUNT(1);
    CALL(init_death);
    COUNT(2);
    D7 = D0;
    if (D7 != death_continue) goto given_up;
    COUNT(1);
    CALL(fade_out_plane_AB);
    COUNT(2);
    slot_damage[0] = 0;
    CALL(erase_riding_paths);
    COUNT(4);
    VISIT_RETURN(death_continue);
  given_up:
    FADE_AND_RETURN(4, death_game_over);
  music:
    // 6: the help's voice queue, else the music looped.
    COUNT(2);
    if (help_mode == 0) goto loop_music;
    COUNT(3);
    if (play_done == 0 || voice_queue_active == 0) goto stick;
    COUNT(4);
    push_args({read8(voice_queue_ptr)});
    voice_queue_ptr += 1;
    CALL(start_voice_over);
    COUNT(2);
    A7 += 4;
    goto stick;
  loop_music:
    COUNT(2);
    if (play_done == 0) goto stick;
    COUNT(1);
    CALL(restart_music);
  stick:
    // 7: the stick, from the second frame on.
    COUNT(3);
    if (input_live != 1 || leave_playfield != 0) goto dimmer;
    COUNT(2);
    push_args({stick_direction.address()});
    CALL(check_stick);
    COUNT(1);
    A7 += 4;
  dimmer:
    // 8: the screen dimmer, idle when neither stick nor button moved.
    note_activity();
    COUNT(7);
    push_args({D0, dimmer_limit, dark_room == 0 ? 1u : 0u, 1, 0});
    CALL(screen_dimmer);
    COUNT(3);
    A7 += 20;
    // 9: each press of one button counts once; button 1 thrusts, button 2
    // opens a door above the hero or, crouching, the subscreen.
    count_press();
    COUNT(2);
    if (pointer_buttons != 1) goto up_button;
    COUNT(1);
    CALL(init_sword_thrust);
    COUNT(1);
    goto leave;
  up_button:
    COUNT(4);
    if (pointer_buttons != 2 || input_live != 1 || slot_alive[0] == 0) goto leave;
    COUNT(5);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_at_marker == 0) goto crouched;
    // A door above the hero.
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    push_args({D0, pf_number});
    CALL(can_open_door);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto door_shut;
    COUNT(1);
    CALL(fade_out_plane_AB);
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(5);
    A7 += 8;
    VISIT_RETURN(exit_cell_code(uint8_t(D0)));
  door_shut:
    COUNT(2);
    pointer_buttons = 0;
    weapon_mode = 0;
    goto leave;
  crouched:
    // Crouching on plain ground opens the subscreen.
    COUNT(2);
    if (hero_crouching == 0) goto leave;
    COUNT(4);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(6);
    A7 += 12;
    if (read32(hero_block_info.address() + block_info::slide_left) != 0 || hero_slide_right != 0 ||
        hero_hazard_cell != 0 || hero_cell_free != 0)
        goto leave;
    COUNT(10);
    stick_direction = 0;
    push_args({draw_buffer + shown_offset, draw_buffer + draw_offset, read32(stick_record.address()),
               read32(stick_record.address() + 4), read32(stick_record.address() + 8),
               read32(stick_record.address() + 12), frame_arg(1)});
    CALL(call_subscreen);
    COUNT(8);
    A7 += 28;
    tick_count = 0;
    pointer_buttons = 0;
    READ_POINTER(10);
    stick_direction = 0;
    weapon_mode = 0;
    hero_crouching = 0;
    push_args({0});
    CALL(go_find_hero_action);
    COUNT(8);
    A7 += 4;
    slot_macro_index[0] = 0;
    slot_frame[0] = hero_action_image();
  leave:
    // 10: a leave request.
    COUNT(2);
    if (leave_playfield == 0) goto motion;
    FADE_AND_RETURN(3, exit_leave);
  motion:
    // 11-14: the hero, the view, the enemies and their combat.
    COUNT(4);
    if (slot_alive[0] == 0 || input_live != 1) goto stepped;
    COUNT(1);
    CALL(move_vorn);
  stepped:
    COUNT(2);
    if (hero_step_request == 0) goto edges;
    COUNT(1);
    hero_idle_frames = 0;
  edges:
    COUNT(1);
    CALL(check_screen_edges);
    COUNT(4);
    scrolled = D0;
    keep_view_place();
    if (input_live != 1) goto pages;
    COUNT(1);
    CALL(check_enemy_motion);
    COUNT(1);
    CALL(check_enemy_combat);
  pages:
    // 15: the pages of this frame; the tools.
    COUNT(3);
    VISIT_PAGES(1);
    CALL(update_tools);
    COUNT(2);
    push_args({draw_offset});
    CALL(draw_tools);
    COUNT(2);
    A7 += 4;
    // 16: the layers, 5 down to 1, into the hidden page.
    layer = first_layer;
  LOOP(layers);
    COUNT(2);
    if (layer != hero_layer) goto enemies;
    COUNT(2);
    push_args({draw_offset});
    CALL(draw_rope);
    COUNT(3);
    A7 += 4;
    if (slot_killed_flash[0] == 0) goto hero_image;
    COUNT(3);
    if (!burst_over(0)) goto hero_burst;
    COUNT(2);
    slot_killed_flash[0] = 0;
    goto next_layer;
  hero_burst:
    COUNT(8);
    CALL_GUEST(frame_draw_call(burst_code(0), 0, uint32_t(4 * slot_x[0]), uint32_t(4 * slot_y[0]),
                               draw_buffer + draw_offset));
    COUNT(4);
    frame_draw_return(burst_code(0), A6 + draw_stack);
    slot_killed_flash[0] += 1;
    goto next_layer;
  hero_image:
    COUNT(5);
    push_args({draw_buffer + draw_offset, 0, page_stride});
    if (hero_facing != facing_right) goto mirrored;
    DRAW_HERO_FIGURE(draw_sprite_rle, draw_sprite_flash, flash_right, 2);
    goto flash_end;
  mirrored:
    DRAW_HERO_FIGURE(draw_sprite_rle_mirrored, draw_sprite_flash_mirrored, flash_left, 1);
  flash_end:
    end_flash_period();
    goto next_layer;
  enemies:
    COUNT(1);
    slot = 1;
  LOOP(slots);
    COUNT(3);
    D7 = slot;
    if (slot_layer(D7) != layer) goto next_slot;
    COUNT(2);
    if (slot_alive[D7] != 1) goto burst;
    COUNT(2);
    push_args({D7});
    CALL(check_if_on_screen);
    COUNT(2);
    A7 += 4;
    if (D0 == 0) goto next_slot;
    DRAW_ENEMY_FIGURE(slot_frame[D7], draw_buffer + draw_offset, 3);
    goto next_slot;
  burst:
    // A killed enemy's burst, its event when it has run out.
    COUNT(2);
    if (slot_killed_flash[D7] == 0) goto next_slot;
    COUNT(3);
    if (!burst_over(D7)) goto burst_frame;
    COUNT(6);
    slot_killed_flash[D7] = 0;
    slot_killed_quiet[D7] = 1;
    push_args({pf_number, D7, kill_cause_burst});
    CALL(start_anim);
    COUNT(2);
    A7 += 12;
    goto next_slot;
  burst_frame:
    COUNT(2);
    push_args({D7});
    CALL(check_if_on_screen);
    COUNT(2);
    A7 += 4;
    if (D0 == 0) goto burst_step;
    DRAW_ENEMY_FIGURE(burst_code(D7), draw_buffer + draw_offset, 2);
  burst_step:
    COUNT(2);
    D7 = slot;
    slot_killed_flash[D7] += 1;
  next_slot:
    COUNT(3);
    slot += 1;
    if (slot <= last_enemy_slot) AGAIN(slots);
  next_layer:
    COUNT(3);
    layer -= 1;
    if (layer != 0) AGAIN(layers);
    // 17: the power glove's steps.
    COUNT(2);
    if (glove_timer == 0) goto projectiles;
    COUNT(2);
    if (glove_timer != glove_clear_power) goto glove_step;
    COUNT(1);
    slot_hit_power[0] = 0;
  glove_step:
    COUNT(2);
    if (glove_timer != 1) goto glove_parity;
    COUNT(1);
    CALL(power_glove_blast);
    COUNT(1);
    goto glove_count;
  glove_parity:
    COUNT(3);
    D0 = glove_timer;
    D1 = 2;
    CALL(lib_smod32);
    COUNT(2);
    if (D0 == 0) goto glove_palette;
    COUNT(1);
    CALL(power_glove_effect);
    COUNT(1);
    goto glove_count;
  glove_palette:
    COUNT(1);
    CALL(convert_palette);
  glove_count:
    COUNT(1);
    glove_timer -= 1;
  projectiles:
    // 18-20: projectiles, hearts, signs, the lantern.
    COUNT(1);
    CALL(update_projectiles);
    COUNT(2);
    push_args({draw_offset});
    CALL(draw_projectiles);
    COUNT(2);
    rewrite_args({draw_offset});
    CALL(draw_life_hearts);
    COUNT(3);
    A7 += 4;
    DRAW_PENDING_SIGN(rubies_sign_pending, display_rubies_sign, got_sign);
  got_sign:
    COUNT(2);
    DRAW_PENDING_SIGN(got_sign_pending, display_got_sign, lantern);
  lantern:
    COUNT(2);
    if (dark_room == 0) goto flip;
    COUNT(1);
    CALL(dim_lantern);
    COUNT(2);
    push_args({scrolled});
    CALL(lantern_brightness);
    COUNT(1);
    A7 += 4;
  flip:
    // 21: the line table when the view moved; the page shown.
    COUNT(2);
    if (scrolled == 0) goto flip_page;
    COUNT(1);
    CALL(update_pf_lct);
  flip_page:
    COUNT(2);
    scrolled = 0;
    CALL(flip_A);
    // 22-24: the signs stay until a press; collisions; the weapon.
    COUNT(3);
    line_event = 0;
    if (rubies_sign_pending == 0) goto got_wait;
    COUNT(1);
    CALL(wait_rubies_sign);
  got_wait:
    COUNT(2);
    if (got_sign_pending == 0) goto collisions;
    COUNT(1);
    CALL(wait_got_sign);
  collisions:
    COUNT(1);
    CALL(check_projectiles);
    COUNT(1);
    CALL(check_sprite_collisions);
    COUNT(1);
    CALL(check_tool_collision);
    COUNT(4);
    if (weapon_mode == 0 || slot_alive[0] == 0 || input_live != 1) goto field;
    COUNT(1);
    CALL(init_weapon);
  LOOP(field);
    // 25: the next field since the flip.
    COUNT(2);
    if (line_event == 0) {
        SKIP_IDLE_PASSES(field);   // only a signal handler at a yield changes what it tests
        AGAIN(field);
    }
    // 26: a due event animation.
    COUNT(2);
    if (int32_t(animation_delay) <= 0) goto animation;
    COUNT(1);
    animation_delay -= 1;
  animation:
    COUNT(3);
    if (animation_delay != 0 || pending_animation < 0) goto cycling;
    COUNT(1);
    CALL(stop_music);
    COUNT(2);
    if (pending_animation != won_animation) goto play;
    COUNT(1);
    CALL(win_game);
    COUNT(4);
    VISIT_RETURN(exit_won);
  play:
    COUNT(2);
    push_args({uint32_t(pending_animation)});
    CALL(play_animation);
    COUNT(3);
    A7 += 4;
    if (D0 == 0 || help_mode == 0) goto replayed;
    COUNT(3);
    help_script_ptr = help_script_idle.address();
    help_done = 1;
    leave_playfield = 1;
  replayed:
    COUNT(2);
    push_args({frame_arg(1)});
    CALL(start_music);
    COUNT(2);
    A7 += 4;
    CALL(clear_projectiles);
    COUNT(4);
    end_animation_requests();
    CALL(end_thrust_after_anim);
    COUNT(2);
    if (heart_gained == 0) goto restored;
    COUNT(2);
    life_hearts += 1;
    heart_gained = 0;
  restored:
    COUNT(2);
    if (anim_flag == 0) goto woken;
    COUNT(2);
    if (hero_killed != 0) goto life_kept;
    COUNT(1);
    CALL(restore_life);
  life_kept:
    COUNT(1);
    anim_flag = 0;
  woken:
    COUNT(2);
    if (wake_slots_request == 0) goto cycling;
    COUNT(5);
    wake_slots();
  cycling:
    // 27: colour cycling.
    COUNT(2);
    if (bg_cycle_on == 0) goto sprite_cycling;
    COUNT(1);
    CALL(cycle_bg_colors);
    COUNT(6);
    push_args({video_path, fct_B, bg_cycle_fct_entry, cycle_fct_count, bg_cycle_colors.address()});
    CALL(dc_write_fct);
    COUNT(1);
    A7 += 20;
  sprite_cycling:
    COUNT(2);
    if (sprite_cycle_on == 0) goto signs;
    COUNT(1);
    CALL(cycle_sprite_colors);
    COUNT(6);
    push_args({video_path, fct_A, sprite_cycle_fct_entry, cycle_fct_count, sprite_cycle_colors.address()});
    CALL(dc_write_fct);
    COUNT(1);
    A7 += 20;
  signs:
    // 28: the signs taken down from the page on show.
    COUNT(2);
    if (locked_sign_done != 0) goto rubies_down;
    COUNT(2);
    push_args({shown_offset});
    CALL(take_out_locked_sign);
    COUNT(1);
    A7 += 4;
  rubies_down:
    TAKE_DOWN_SIGN(rubies_sign_state, take_out_rubies_sign, rubies_out, got_down);
  got_down:
    TAKE_DOWN_SIGN(got_sign_state, take_out_got_sign, got_out, hero_erase);
  hero_erase:
    // 29: the hero off the page on show; where he stands now.
    COUNT(6);
    ERASE_SLOT_AREA(0, 0, hero_rows_minus_one, 4);
    slot_screen_y[0] = slot_y[0];
    slot_screen_x[0] = slot_x[0];
    // 30: the enemies off the page on show, each over its band (a burst over
    // the full height).
    slot = 1;
  LOOP(erase_slots);
    COUNT(3);
    D7 = slot;
    if (slot_present[D7] == 0) goto erase_record;
    COUNT(2);
    push_args({D7});
    CALL(check_if_was_on_screen);
    COUNT(3);
    A7 += 4;
    D7 = slot;
    if (D0 == 0) goto erase_record;
    COUNT(2);
    if (slot_killed_flash[D7] == 0 && slot_killed_quiet[D7] == 0) goto erase_band;
    COUNT(6);
    ERASE_SLOT_AREA(D7, 0, hero_rows_minus_one, 2);
    goto erase_record;
  erase_band:
    COUNT(8);
    ERASE_SLOT_AREA(D7, read8(slot_image_high + images_per_slot * D7 + slot_prev_image[D7]),
                    read8(slot_image_low + images_per_slot * D7 + slot_prev_image[D7]), 1);
  erase_record:
    COUNT(3);
    D7 = slot;
    if (slot_alive[D7] != 0 || slot_killed_flash[D7] != 0) goto recorded;
    COUNT(1);
    slot_present[D7] = 0;
    goto prev_image;
  recorded:
    COUNT(5);
    record_drawn(D7);
  prev_image:
    COUNT(4);
    slot_prev_image[D7] = slot_image[D7];
    slot += 1;
    if (slot <= last_enemy_slot) AGAIN(erase_slots);
    // 31-32: projectiles, rope, tools and hearts off the page on show.
    COUNT(2);
    push_args({shown_offset});
    CALL(erase_projectiles);
    COUNT(2);
    rewrite_args({shown_offset});
    CALL(erase_rope);
    COUNT(2);
    rewrite_args({shown_offset});
    CALL(erase_tools);
    COUNT(2);
    rewrite_args({shown_offset});
    CALL(erase_life_hearts);
    COUNT(3);
    A7 += 4;
    input_live = 1;
    AGAIN(frame);
END_ROUTINE(drop_sprite)

#undef VISIT_PAGES
#undef READ_POINTER
#undef VISIT_RETURN
#undef FADE_AND_RETURN
#undef DRAW_ENEMY_FIGURE
#undef DRAW_HERO_FIGURE
#undef ERASE_SLOT_AREA
#undef DRAW_PENDING_SIGN
#undef TAKE_DOWN_SIGN
