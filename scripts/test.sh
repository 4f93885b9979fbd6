#!/usr/bin/env bash
# Builds qarvex three ways and runs every test: natively, natively under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under
# wine (with Xvfb for its windows). Both configurations are built each time.
# A native Release build (program and tests, none run) keeps the optimiser's
# warnings of that build type from returning unnoticed.
# The fuzz targets (clang, libFuzzer: disc image, state loader) run a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Each stage's heading, and the time the one before it took.
stage=""
stage_start=$SECONDS
begin_stage() {
  if [ -n "$stage" ]; then echo "== $stage: $((SECONDS - stage_start)) s"; fi
  stage=$1
  stage_start=$SECONDS
  if [ -n "$stage" ]; then echo "== $stage"; fi
}

begin_stage "layers: the runtime and the host name no guest routine or address"
scripts/check_layers.sh

begin_stage "native"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

begin_stage "native Release build (built, not run)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"

begin_stage "native with sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQARVEX_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

begin_stage "fuzzing the disc image reader, real-time play and the state loader (60 s each)"
scripts/fuzz.sh 60

begin_stage "Windows under wine"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQARVEX_NATIVE_E2E_DIR="$PWD/build/native/tests/e2e"
cmake --build build/windows -j "$jobs"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
# One wine server and one desktop for the whole run. A server that exits
# between two test programs can drop the next one's connection ("recvmsg:
# Connection reset"); and unless a window stays open throughout (notepad's,
# on the Xvfb screen), wine's desktop process ends after each program that
# uses it and the next one waits about 20 s for a new one. Now and then wine
# fails to start a program at all (no output, a hundredth of a second), so a
# case that fails runs once more: a failed start passes then, while a real
# failure, being deterministic, fails again.
xvfb-run -a sh -c 'wineserver -p && wineboot -i >/dev/null 2>&1 && { wine notepad >/dev/null 2>&1 & } &&
  ctest --test-dir build/windows --output-on-failure --repeat until-pass:2 -j "$0"; status=$?; wineserver -k; exit $status' "$jobs"
begin_stage ""
