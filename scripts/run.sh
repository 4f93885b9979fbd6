#!/usr/bin/env bash
# Builds the native program and runs it with the given arguments (a disc
# image path and options). Without arguments it builds the end-to-end
# exerciser disc with the test-disc builder and runs the program on it,
# headless, with frame dumps every 20 fields and the log shown.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build/native --target qarvex
  exec build/native/host/qarvex "$@"
fi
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
