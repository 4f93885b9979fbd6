#!/usr/bin/env bash
# Builds the libFuzzer targets (disc image reader and real-time play; state
# loader and the loaded machine) and their seed corpora with clang and runs
# each for a bounded time:
# scripts/fuzz.sh [SECONDS] (60 each). A crashing input is left in build/fuzz/
# as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQARVEX_FUZZ=ON -DQARVEX_TESTS=OFF
cmake --build build/fuzz --target qarvex_fuzz_disc qarvex_fuzz_state qarvex_fuzz_corpus
# Each fuzzer starts from its seeds (made at build time) and writes what it
# finds to a corpus of its own; state files as a whole are up to 64 KiB.
for target in disc state; do
  corpus=$(mktemp -d)
  max_len=4096
  if [ "$target" = state ]; then max_len=65536; fi
  build/fuzz/fuzz/qarvex_fuzz_$target -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 "$corpus" build/fuzz/fuzz/seeds/$target
  rm -rf "$corpus"
done
