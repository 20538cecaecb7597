#!/usr/bin/env bash
# The clang build on its own (the preset windows-x86-clang, or the copy that the GCC
# build makes of it) builds the program and its tests only: it makes no clang copy and
# no fuzz build inside itself, which would build the tree again in a folder of its own.
# The configuration alone tells: a nested build is a target of its Makefiles.
# Usage: clang_preset_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../checks.sh"
own_folder clang_preset

if ! cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/i686-w64-mingw32-clang.cmake" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  fail "the clang build does not configure"
else
  targets=$(cmake --build "$work/build" --target help 2>&1)
  for nested in clang_build reader_fuzz; do
    grep -qw "$nested" <<<"$targets" && fail "the clang build makes the nested build '$nested'"
  done
  for own in aplicativo-thread reading_tests; do
    grep -qw "$own" <<<"$targets" || fail "the clang build has no target '$own'"
  done
fi
finish clang_preset
