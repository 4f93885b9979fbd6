#!/usr/bin/env bash
# Builds the native program and runs it with the given arguments
# (a disc image path and options).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native --target qarvex
exec build/native/host/qarvex "$@"
