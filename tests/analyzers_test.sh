#!/usr/bin/env bash
# The analyzers, each clean on the project's own files. Modes:
#   tidy SOURCE_DIR BUILD_DIR: clang-tidy with .clang-tidy over app/ and tests/, using
#     the clang build's compile_commands.json in BUILD_DIR
#   cppcheck SOURCE_DIR: cppcheck over app/
#   and, with the mode named shellcheck and SOURCE_DIR, every shell script
set -euo pipefail
mode=$1
cd "$2"

tracked() { git ls-files "$@" 2>/dev/null; }

case $mode in
tidy)
  database=$3/compile_commands.json
  [ -s "$database" ] || { echo "FAIL no compile commands at $database"; exit 1; }
  # The files that the clang build compiles (the fuzz target is built natively, apart).
  mapfile -t files < <(tracked 'app/*.cpp' 'tests/*.cpp' | while read -r f; do
    grep -qF "\"file\": \"$PWD/$f\"" "$database" && echo "$f"; done)
  [ ${#files[@]} -gt 0 ] || { echo "FAIL no file of app/ or tests/ in $database"; exit 1; }
  printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$3" --warnings-as-errors='*' \
      --header-filter="^$PWD/(app|tests)/" 2>/dev/null
  echo "ok clang-tidy: ${#files[@]} files"
  ;;
cppcheck)
  cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++17 --language=c++ --platform=win32A \
    --enable=warning,style,performance,portability --suppress=missingIncludeSystem \
    -I app app/*.cpp
  echo "ok cppcheck"
  ;;
shellcheck)
  mapfile -t scripts < <(tracked '*.sh' '*.sh.in' .ci/run)
  shellcheck -s bash -x "${scripts[@]}"
  echo "ok shellcheck: ${#scripts[@]} scripts"
  ;;
*)
  echo "FAIL unknown mode $mode"; exit 2
  ;;
esac
