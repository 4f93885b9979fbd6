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
cmake --build build/native --target qarvex qarvex_game_disc
demo=build/native/demo/game
rm -rf "$demo"
build/native/tests/qarvex_game_disc "$demo"
saves=build/native/host/saves
rm -f "$saves"/frame_*.bmp
# The player: the new game on the menu, the pointer down, right and left to
# the open area's hotspot, the button there, then a walk right on the playfield;
# there two sword thrusts kill the striker, a step right and a thrust take its
# drop (game_run_plan.h).
script=1150:1:3,1450:D:167,1630:R:280,1920:L:227,2160:1:3,2600:R:120
combat=2760:1:4,2838:1:4,2905:R:14,2931:1:4
echo "No disc image given: playing the synthetic game disc $demo/game.cue"
status=0
build/native/host/qarvex --headless --frames 3000 --dump 50 --wav "$demo/game.wav" \
  --script "$script" --script "$combat" "$demo/game.cue" || status=$?
echo "exit status $status; frame dumps and log in $saves, sound in $demo/game.wav:"
ls "$saves"/recomp.log
ls "$saves"/frame_*.bmp | wc -l
exit "$status"
