// The game's main sequence, the dark-room test before each playfield and the
// opening of the real-time files.
#include "game/core/main_sequence.h"

#include "game/lib/globals.h"

namespace {

// The start values of the next playfield from a pf_entry record, each word
// sign-extended: D5 hero x, D4 hero y, D3 view x, D2 view y, then pf_number.
void take_entry_record(uint32_t record) {
    D5 = read16_signed(record + pf_entry_hero_x);
    D4 = read16_signed(record + pf_entry_hero_y);
    D3 = read16_signed(record + pf_entry_view_x);
    D2 = read16_signed(record + pf_entry_view_y);
    pf_number = read16_signed(record + pf_entry_number);
}

constexpr uint16_t main_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2;

}  // namespace

// main(argc, argv, envp), none of them read; never returns. The loop's
// locals: D7 the last result of playfield (0 before the first), D6 the
// playfield last left (a byte, 0 after an overworld choice), D5 to D2 the
// hero's and the view's start from the last pf_entry record read.
ROUTINE(game_main)
    COUNT(5);
    link_a6(0);
    save_registers(main_saved);
    D7 = 0;
    push_args({jt_signal_handler.address()});
    CALL(lib_intercept);
    COUNT(4);
    A7 += 4;
    push_args({csd_audio_type, 1});
    CALL(csd_devname);
    COUNT(5);
    A7 += 8;
    A2 = D0;
    push_args({A2, 2});
    CALL(lib_open);
    COUNT(4);
    A7 += 8;
    audio_path = D0;
    push_args({A2});
    CALL(lib_free);
    COUNT(3);
    A7 += 4;
    push_args({0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(play_bumper);
    CALL(post_bumper_video_init);
    COUNT(2);
    rtr_retry_count = 0;
    CALL(open_rtrs);
    CALL(init_random);
    CALL(init_audio);
    CALL(play_title);
    CALL(initial_load);
    CALL(initialize_cursor);
    // The palette block's two colour-load runs into plane A's FCT.
    COUNT(9);
    push_args({video_path, fct_A, 13, 64, palette_block + 4});
    CALL(dc_write_fct);
    COUNT(10);
    A7 += 20;
    push_args({video_path, fct_A, 78, 64, palette_block + 264});
    CALL(dc_write_fct);
    COUNT(4);
    A7 += 20;
    menu_icons_loaded = 0;
    push_args({menu_icons});
    CALL(load_menu_icons);
    COUNT(1);
    A7 += 4;
    CALL(init_sprite_macros);
    CALL(setup_projectile_types);
    CALL(verify_save_space);
    COUNT(2);
    on_playfield = 0;
    CALL(set_life_hearts);

  LOOP(pass);
    COUNT(2);
    if (on_playfield != 0) goto playfield_pass;

    // The overworld pass.
    COUNT(1);
    push_args({0});
    CALL(load_world);
    COUNT(3);
    A7 += 4;
    map_scroll_x = saved_scroll_x;
    map_scroll_y = saved_scroll_y;
    CALL(init_map);
    CALL(plane_B_over_A);
    COUNT(3);
    current_music = overworld_music;
    if (help_mode != 0) goto music_done;
    CALL(play_overworld_music);
    COUNT(1);
    push_args({0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
  music_done:
    COUNT(3);
    death_count = 0;
    if (int32_t(D7) == -1) goto back_on;
    COUNT(2);
    if (D7 == uint32_t(exit_code_game_over)) goto back_on;
    CALL(fade_up_plane_B);
    COUNT(2);
    if (game_started != 0) goto choose;
    CALL(do_mmenu_code);
    COUNT(1);
    goto choose;
  back_on:
    CALL(back_on_overworld);
  choose:
    CALL(scroll_world);
    COUNT(1);
    pf_number = D0;
    CALL(stop_overworld_music);
    COUNT(2);
    push_args({video_path});
    CALL(gc_hide);
    COUNT(17);
    A7 += 4;
    take_entry_record(pf_entry_table.address() + sign_extend16(pf_number) * pf_entry_size);
    D6 = 0;
    current_music = pf_number;
    CALL(noshow_label);
    COUNT(1);
    slot_damage[0] = 0;
    CALL(fade_out_plane_AB);
    COUNT(3);
    on_playfield = 1;
    pf_entered_from_map = 1;
    AGAIN(pass);

    // The playfield pass.
  playfield_pass:
    CALL(set_dark_room);
    COUNT(2);
    if (pf_restart != 0) goto play;
    COUNT(4);
    push_args({pf_number, pf_entered_from_map});
    CALL(load_playfield);
    COUNT(1);
    A7 += 8;
  play:
    COUNT(16);
    push_args({pf_number, current_music, 1, 0, D5, D4 + 1, D3, D2, pf_restart, D6 & 0xFFu});
    CALL(playfield);
    COUNT(6);
    A7 += 40;
    D7 = D0;
    pf_restart = 0;
    pf_entered_from_map = 0;
    if (D7 != uint32_t(exit_code_continue)) {
        COUNT(2);
        D6 = pf_number_low;
    }
    COUNT(2);
    if (int32_t(D7) < 0) goto to_overworld;
    COUNT(2);
    if (int32_t(D7) <= exit_code_last_exit) goto through_exit;
    COUNT(2);
    if (D7 == uint32_t(exit_code_game_over)) goto to_overworld;
    COUNT(2);
    if (D7 == uint32_t(exit_code_continue)) {
        COUNT(1);
        pf_restart = 1;
    }
    AGAIN(pass);
  through_exit:
    // Record pf_exit_base[p] + code, the index in 16 bits.
    COUNT(20);
    D0 = sign_extend8(pf_exit_base[pf_number]);
    D0 = sign_extend16(D0 + D7);
    take_entry_record(pf_exit_table.address() + D0 * pf_entry_size);
    current_music = pf_number;
    AGAIN(pass);
  to_overworld:
    COUNT(1);
    on_playfield = 0;
    AGAIN(pass);
END_ROUTINE(game_main)

// Whether the playfield is dark, and the lantern's level in it. D0 counts
// the table's entries.
ROUTINE(set_dark_room)
    COUNT(2);
    dark_room = 0;
    D0 = 0;
  LOOP(table);
    COUNT(8);
    D1 = dark_room_table[D0];
    if (D1 == pf_number + 1) {
        COUNT(1);
        dark_room = 1;
    }
    D0 += 1;
    if (int32_t(D0) < 16) AGAIN(table);
    COUNT(2);
    if (dark_room == 0) {
        COUNT(1);
        RTS();
    }
    COUNT(6);
    if (item_quantity[0] == 0 && item_quantity[1] == 0 && item_quantity[2] == 0) {
        COUNT(2);
        lantern_level = 0;
        RTS();
    }
    COUNT(4);
    if (item_quantity[1] != 0 || item_quantity[2] != 0) {
        COUNT(1);
        RTS();
    }
    COUNT(2);
    if (lantern_level <= lantern_steady_level) {
        COUNT(1);
        RTS();
    }
    CALL(randomize);
    COUNT(6);
    D0 = lantern_flicker_base + (read8(random_seed.address() + 3) & 63);
    if (int32_t(D0) <= lantern_level) {
        COUNT(1);
        lantern_level = int32_t(D0);
    }
    COUNT(1);
    RTS();
END_ROUTINE(set_dark_room)

// The data and picture files, opened for reading under the names the module
// data hold, and the real-time play block carved.
ROUTINE(open_rtrs)
    COUNT(3);
    push_args({uint32_t(data_file_name.address()), 1});
    CALL(lib_open);
    COUNT(4);
    A7 += 8;
    rtr_data_path = D0;
    push_args({uint32_t(picture_file_name.address()), 1});
    CALL(lib_open);
    COUNT(2);
    A7 += 8;
    rtr_picture_path = D0;
    CALL(init_rtr);
    COUNT(1);
    RTS();
END_ROUTINE(open_rtrs)
