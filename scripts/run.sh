#!/usr/bin/env bash
# Builds the native program and runs it with the given arguments (a disc
# image path and options), from the caller's folder, so that relative paths
# (the disc, --wav) are the caller's. Without arguments it builds the
# end-to-end exerciser disc with the test-disc builder and runs the program on
# it, headless, with frame dumps every 20 fields and the log shown.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$repo" -B "$repo/build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$repo/build/native" --target qarvex
  exec "$repo/build/native/host/qarvex" "$@"
fi
cd "$repo"
cmake --build build/native --target qarvex discbuild qarvex_e2e_programs
demo=build/native/demo
mkdir -p "$demo"
build/native/tools/discbuild/discbuild build/native/tests/e2e/exerciser.disc "$demo/exerciser.bin" "$demo/exerciser.cue"
saves=build/native/host/saves
rm -f "$saves"/frame_*.bmp
echo "No disc image given: running the exerciser disc $demo/exerciser.cue"
status=0
build/native/host/qarvex --headless --interp --frames 200 --dump 20 --wav "$demo/exerciser.wav" \
  --script 10:R:5,10:D:3 "$demo/exerciser.cue" || status=$?
echo "exit status $status; frame dumps and log in $saves, sound in $demo/exerciser.wav:"
ls "$saves"/frame_*.bmp "$saves"/recomp.log
exit "$status"
