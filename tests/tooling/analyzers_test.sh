#!/usr/bin/env bash
# The analyzers, each clean on the project's own files, each with a configuration that it
# reads as written, and none saying anything the run does not expect: a tool that cannot
# parse its configuration may fall back to other checks and still exit 0, so what they
# print on their error stream is read, never thrown away. Modes:
#   tidy SOURCE_DIR BUILD_DIR: clang-tidy with .clang-tidy over app/ and tests/, using
#     the clang build's compile_commands.json in BUILD_DIR
#   cppcheck SOURCE_DIR: cppcheck over app/
#   and, with the mode named shellcheck and SOURCE_DIR, every shell script
set -uo pipefail
mode=$1
source "$(dirname "$0")/../checks.sh"
cd "$2" || exit 2
own_folder "analyzers-$mode"

tracked() { git ls-files "$@" 2>/dev/null; }
# Fails, showing it, if the file $2 holds anything but lines matching the pattern $3.
only_expected() {  # description file pattern
  local rest
  rest=$(grep -vE -e "$3" "$2")
  [ -z "$rest" ] || fail "$1:"$'\n'"$rest"
}

case $mode in
tidy)
  database=$3/compile_commands.json
  config=$PWD/.clang-tidy
  [ -s "$database" ] || { fail "no compile commands at $database"; exit 1; }
  # The configuration parses, and each group of checks it turns on after its last -*
  # names at least one check: a misspelt group would turn on nothing, silently.
  if ! enabled=$(clang-tidy --config-file="$config" --list-checks 2>"$work/config.err"); then
    fail "clang-tidy cannot use $config:"$'\n'"$(cat "$work/config.err")"
    exit 1
  fi
  only_expected "clang-tidy reports on its configuration" "$work/config.err" '^$'
  enabled=$(awk '/^ +[a-z]/ { print $1 }' <<<"$enabled")
  mapfile -t globs < <(clang-tidy --config-file="$config" --dump-config 2>/dev/null |
    awk '/^Checks:/ { sub(/^Checks: */, ""); gsub(/["'\'']|\\n| /, ""); n = split($0, c, ",")
                      for (i = 1; i <= n; i++) { if (c[i] == "-*") m = i } for (i = m + 1; i <= n; i++) print c[i] }')
  [ ${#globs[@]} -gt 0 ] || fail "no checks read from $config"
  for glob in "${globs[@]}"; do
    case $glob in -*) continue ;; esac
    grep -qx -- "${glob//\*/.*}" <<<"$enabled" || fail "'$glob' in $config turns on no check"
  done
  # The files that the clang build compiles (the fuzz target is built natively, apart).
  mapfile -t files < <(tracked 'app/*.cpp' 'tests/*.cpp' | while read -r f; do
    grep -qF "\"file\": \"$PWD/$f\"" "$database" && echo "$f"; done)
  [ ${#files[@]} -gt 0 ] || { fail "no file of app/ or tests/ in $database"; exit 1; }
  tidy_one() {  # FILE: its findings and its error stream to files of its own in $work
    local log="$work/tidy.${1//\//_}"
    clang-tidy --quiet --config-file="$config" -p "$build" --warnings-as-errors='*' \
      --header-filter="^$source_dir/(app|tests)/" "$1" >"$log.out" 2>"$log.err" || touch "$log.failed"
  }
  build=$3 source_dir=$PWD
  parallel=$(nproc); [ "$parallel" -le 8 ] || parallel=8
  for f in "${files[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    tidy_one "$f" &
  done
  wait
  for f in "${files[@]}"; do
    log="$work/tidy.${f//\//_}"
    if [ -e "$log.failed" ]; then
      fail "clang-tidy on $f:"$'\n'"$(cat "$log.out" "$log.err")"
    else
      # Its one expected remark: how many warnings the compiler front end produced.
      only_expected "clang-tidy on $f said" "$log.err" '^[0-9]+ warnings? generated\.$'
      only_expected "clang-tidy on $f found" "$log.out" '^$'
    fi
  done
  [ "$failures" -gt 0 ] || echo "clang-tidy: ${#files[@]} files"
  ;;
cppcheck)
  # Every file read: cppcheck passes over a file it cannot open without a word.
  shopt -s nullglob
  files=(app/*.cpp)
  [ ${#files[@]} -gt 0 ] || fail "no C++ file in app/"
  for f in "${files[@]}"; do
    if ! { [ -f "$f" ] && head -c 1 "$f" >/dev/null 2>&1; }; then fail "cannot read $f"; fi
  done
  # information: a suppression that matches nothing, or a header of the project that is
  # not found, is a finding too. SCAN_LEVEL names the copy that scan_level.cpp makes of
  # the fast path; every copy is the same source.
  cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++17 --language=c++ --platform=win32A \
    --enable=warning,style,performance,portability,information --suppress=missingIncludeSystem \
    -DSCAN_LEVEL=sse2 -I app "${files[@]}" >"$work/cppcheck.out" 2>&1 || fail "cppcheck exits with status $?"
  only_expected "cppcheck said" "$work/cppcheck.out" '^$'
  [ "$failures" -gt 0 ] || echo "cppcheck: ${#files[@]} files"
  ;;
shellcheck)
  # A misspelt key of .shellcheckrc, or a value the tool does not know, is dropped
  # without a word: every line has to be one of its directives, as it reads them.
  if [ -e .shellcheckrc ]; then
    bad=$(grep -vnE '^[[:space:]]*(#.*)?$|^(disable|enable)=[A-Za-z0-9,-]+$|^source-path=[^[:space:]]+$|^source=[^[:space:]]+$|^external-sources=(true|false)$|^shell=(sh|bash|dash|ksh)$' .shellcheckrc)
    [ -z "$bad" ] || fail ".shellcheckrc holds lines that shellcheck would not take:"$'\n'"$bad"
  fi
  mapfile -t scripts < <(tracked '*.sh' '*.sh.in' .ci/run)
  [ ${#scripts[@]} -gt 0 ] || fail "no shell script found"
  shellcheck -s bash -x "${scripts[@]}" >"$work/shellcheck.out" 2>"$work/shellcheck.err" ||
    fail "shellcheck exits with status $?:"$'\n'"$(cat "$work/shellcheck.out")"
  only_expected "shellcheck said" "$work/shellcheck.err" '^$'
  [ "$failures" -gt 0 ] || echo "shellcheck: ${#scripts[@]} scripts"
  ;;
*)
  fail "unknown mode $mode"; exit 2
  ;;
esac

finish "$mode"
