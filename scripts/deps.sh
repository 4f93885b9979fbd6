#!/usr/bin/env bash
# Installs what building and testing qarvex needs on Debian: the native and
# the Windows (mingw-w64) compilers, CMake, GoogleTest, wine and Xvfb, and the
# 68000 assembler for guest test programs, and clang with libFuzzer for the
# fuzz target. While another install holds the package manager's lock, it
# waits (up to half an hour) instead of failing.
set -euo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
lock_wait=${QARVEX_APT_LOCK_WAIT:-1800}   # seconds

# apt-get with its arguments, run again while the lists or dpkg lock is taken.
apt_get() {
  local errors waited=0 status
  errors=$(mktemp)
  while true; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$errors" || status=$?
    cat "$errors" >&2
    if [ "$status" -eq 0 ]; then break; fi
    if ! grep -q -e "Could not get lock" -e "Unable to lock" -e "Unable to acquire the dpkg frontend lock" "$errors" ||
       [ "$waited" -ge "$lock_wait" ]; then
      break
    fi
    echo "deps.sh: another package manager run holds the lock; waiting" >&2
    sleep 10
    waited=$((waited + 10))
  done
  rm -f "$errors"
  return "$status"
}

apt_get update
apt_get install -y --no-install-recommends \
  cmake ninja-build g++ googletest \
  g++-mingw-w64-x86-64-posix \
  wine wine64 xvfb xauth \
  binutils-m68k-linux-gnu \
  clang libclang-rt-14-dev
