// win_game(): the music stops, the ending plays, and the game goes back to
// the state of a new game with no game in progress.
#include "game/items/tool_list.h"
#include "game/lib/globals.h"

namespace {
constexpr uint32_t ending_mode = 1;
}  // namespace

ROUTINE(win_game)
    COUNT(2);
    push_args({music_path});
    CALL(ss_abort);
    COUNT(4);
    pending_animation = -1;
    rewrite_args({ending_mode});
    CALL(play_background_animation);
    COUNT(4);
    A7 += 4;
    game_started = 0;
    all_unlocked = 0;
    CALL(initial_item_quantity);
    COUNT(1);
    CALL(initial_areas);
    COUNT(2);
    selected_tool = no_tool;
    CALL(set_life_hearts);
    COUNT(1);
    RTS();
END_ROUTINE(win_game)
