// The doubles of the routines around the overworld that the runs from the
// main menu into the playfields share. Each notes its call in noted_calls(),
// which the including program defines; scroll_world answers the entries in
// entries_chosen in turn and quits once none is left. The routines are
// defined here: one file of a test program includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "runtime/machine/translated.h"
#include "tests/support/routine_doubles.h"

std::vector<std::string>& noted_calls();

inline std::vector<uint32_t> entries_chosen;

NOTING_DOUBLE(noted_calls(), sattenuation)
NOTING_DOUBLE(noted_calls(), play_bumper)
// init_audio(): the sound is not set up: the music file counts as unopened,
// so each piece the playfield starts counts as ended at once.
ROUTINE_DECL(test_init_audio, init_audio_at);
ROUTINE(test_init_audio)
    COUNT(1);
    noted_calls().push_back("init_audio");
    music_path = 0xFFFFFFFFu;
    RTS();
END_DOUBLE(test_init_audio)
NOTING_DOUBLE(noted_calls(), play_title)
// A program that defines QV_OWN_LOAD_MENU_ICONS serves load_menu_icons itself.
#ifndef QV_OWN_LOAD_MENU_ICONS
NOTING_DOUBLE(noted_calls(), load_menu_icons)
#endif
NOTING_DOUBLE(noted_calls(), setup_projectile_types)
NOTING_DOUBLE(noted_calls(), verify_save_space)
NOTING_DOUBLE(noted_calls(), set_life_hearts)
NOTING_DOUBLE(noted_calls(), init_map)
NOTING_DOUBLE(noted_calls(), play_overworld_music)
NOTING_DOUBLE(noted_calls(), stop_overworld_music)
NOTING_DOUBLE(noted_calls(), noshow_label)
NOTING_DOUBLE(noted_calls(), prepare_mod_dir)
NOTING_DOUBLE(noted_calls(), load_tool_imagery)
NOTING_DOUBLE(noted_calls(), clear_area_experiences)
NOTING_DOUBLE(noted_calls(), move_map)
NOTING_DOUBLE(noted_calls(), clean_disc)

// do_mmenu_code(): no game is started; D0 = 0 as gc_show leaves it.
ROUTINE_DECL(test_do_mmenu_code, do_mmenu_code_at);
ROUTINE(test_do_mmenu_code)
    COUNT(1);
    noted_calls().push_back("do_mmenu_code");
    D0 = 0;
    RTS();
END_DOUBLE(test_do_mmenu_code)

// scroll_world(): the next entry chosen; with none left the player quits.
ROUTINE_DECL(test_scroll_world, scroll_world_at);
ROUTINE(test_scroll_world)
    COUNT(1);
    noted_calls().push_back("scroll_world");
    if (entries_chosen.empty()) {
        push32(0);
        CALL(lib_exit);
    }
    D0 = entries_chosen.front();
    entries_chosen.erase(entries_chosen.begin());
    RTS();
END_DOUBLE(test_scroll_world)

ROUTINE_DECL(test_quit_game, quit_game_at);
ROUTINE(test_quit_game)
    COUNT(1);
    noted_calls().push_back("quit_game");
    push32(arg(1));
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_quit_game)

// install_palette(fct, colours, block): 128 colours as colour-load
// instructions into longs 1-64 and 66-129 of the block, then into FCT
// entries 13-76 and 78-141.
ROUTINE_DECL(test_install_palette, install_palette_at);
ROUTINE(test_install_palette)
    COUNT(1);
    noted_calls().push_back("install_palette");
    link_a6(0);
    for (uint32_t i = 0; i < 64; i++) {
        uint32_t rgb = frame_arg(2), block = frame_arg(3);
        auto colour = [&](uint32_t n) {
            return uint32_t(read8(rgb + 3 * n)) << 16 | uint32_t(read8(rgb + 3 * n + 1)) << 8 | read8(rgb + 3 * n + 2);
        };
        write32(block + 4 + 4 * i, (0x80u + i) << 24 | colour(i));
        write32(block + 264 + 4 * i, (0x80u + i) << 24 | colour(64 + i));
    }
    push_args({video_path, frame_arg(1), 13, 64, frame_arg(3) + 4});
    CALL(dc_write_fct);
    A7 += 20;
    push_args({video_path, frame_arg(1), 78, 64, frame_arg(3) + 264});
    CALL(dc_write_fct);
    unlink_a6();
    RTS();
END_DOUBLE(test_install_palette)
