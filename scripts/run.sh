#!/usr/bin/env bash
# Builds the native program and runs it with the given arguments (a disc
# image path and options), from the caller's folder, so that relative paths
# (the disc, --wav) are the caller's. Without arguments it builds the
# synthetic game disc (qarvex_game_disc) and plays it headless, with a
# scripted player, frame dumps every 50 fields and the log shown.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$repo" -B "$repo/build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$repo/build/native" --target qarvex
  exec "$repo/build/native/host/qarvex" "$@"
fi
cd "$repo"
cmake --build build/native --target qarvex qarvex_game_disc qarvex_game_check
demo=build/native/demo/game
rm -rf "$demo"
build/native/tests/e2e/game/qarvex_game_disc "$demo"
saves=build/native/host/saves
rm -f "$saves"/frame_*.bmp
# The scripted player of the game run (tests/e2e/game/game_run_plan.h): the
# new game, the pointer to the open area's hotspot, on the playfield the walk,
# the combat and the area's tool, back on the map the save in slot 1 and the
# quit. Its options come as a CMake list.
IFS=';' read -r -a options <<< "$(build/native/tests/e2e/game/qarvex_game_check --args)"
echo "No disc image given: playing the synthetic game disc $demo/game.cue"
status=0
build/native/host/qarvex "${options[@]}" --wav "$demo/game.wav" "$demo/game.cue" || status=$?
echo "exit status $status; frame dumps and log in $saves, sound in $demo/game.wav:"
ls "$saves"/recomp.log
ls "$saves"/frame_*.bmp | wc -l
exit "$status"
