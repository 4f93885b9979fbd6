#!/usr/bin/env bash
# Installs what building and testing qarvex needs on Debian: the native and
# the Windows (mingw-w64) compilers, CMake, GoogleTest, wine and Xvfb, and the
# 68000 assembler for guest test programs, and clang with libFuzzer for the
# fuzz target.
set -euo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  cmake ninja-build g++ googletest \
  g++-mingw-w64-x86-64-posix \
  wine wine64 xvfb xauth \
  binutils-m68k-linux-gnu \
  clang libclang-rt-14-dev
