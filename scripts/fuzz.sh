#!/usr/bin/env bash
# Builds the libFuzzer target for the disc image reader and real-time play
# with clang and runs it for a bounded time: scripts/fuzz.sh [SECONDS] (60).
# A crashing input is left in build/fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQARVEX_FUZZ=ON -DQARVEX_TESTS=OFF
cmake --build build/fuzz --target qarvex_fuzz_disc
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/fuzz/qarvex_fuzz_disc -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix=build/fuzz/ -print_final_stats=1 "$corpus"
