#!/usr/bin/env bash
# Builds qarvex three ways and runs every test: natively, natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under
# wine (with Xvfb for its windows). Both configurations are built each time.
# The fuzz targets (clang, libFuzzer: disc image, state loader) run a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== native"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== native with sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQARVEX_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== fuzzing the disc image reader, real-time play and the state loader (60 s each)"
scripts/fuzz.sh 60

echo "== Windows under wine"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQARVEX_NATIVE_E2E_DIR="$PWD/build/native/tests/e2e"
cmake --build build/windows -j "$jobs"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
# One wine server for the whole run: a server that exits between two test
# programs can drop the next one's connection ("recvmsg: Connection reset").
xvfb-run -a sh -c 'wineserver -p && wineboot -i >/dev/null 2>&1; ctest --test-dir build/windows --output-on-failure'
