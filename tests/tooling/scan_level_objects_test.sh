#!/usr/bin/env bash
# Each copy of the fast path (app/scan_level.cpp, built once for each processor level)
# defines functions of its own level's namespace only. A function it defines beside them,
# inline or not, the linker would keep once for every object that defines it: perhaps the
# copy built for the newest processor, which the oldest would then run.
# Usage: scan_level_objects_test.sh NM LEVEL=OBJECT...
set -uo pipefail
nm_tool=$1
shift
source "$(dirname "$0")/../checks.sh"
[ $# -gt 0 ] || fail "no object given"
for pair in "$@"; do
  level=${pair%%=*} object=${pair#*=}
  symbols=$("$nm_tool" -C --defined-only "$object" 2>&1) || { fail "$nm_tool cannot read $object: $symbols"; continue; }
  # Global functions: T, and W for weak ones.
  functions=$(awk '$2 == "T" || $2 == "W" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' <<<"$symbols")
  [ -n "$functions" ] || fail "the $level copy defines no function at all"
  while IFS= read -r f; do
    [ -z "$f" ] && continue
    case $f in "number_scan::$level::"*) ;; *) fail "the $level copy defines $f" ;; esac
  done <<<"$functions"
done
finish "fast path copies"
