#!/usr/bin/env bash
# A scenario name the harness does not know is refused with status 2, in one line that
# names it, followed by every scenario's name, in the list's order, and nothing is run.
# Usage: unknown_scenario_test.sh WINE_EXEC HARNESS NAME...  (NAME: each scenario, in order)
set -uo pipefail
wine_exec=$1
harness=$2
shift 2
source "$(dirname "$0")/../checks.sh"
own_folder unknown_scenario

# The program's path is one that does not exist: a run of it would fail to start.
"$wine_exec" "$harness" scenario no_such_scenario 'C:\no-program.exe' </dev/null >"$work/out" 2>/dev/null
status=$?
[ "$status" -eq 2 ] || fail "status $status, not 2"
first=$(head -n 1 "$work/out" | tr -d '\r')
[ "$first" = "unknown scenario 'no_such_scenario'; the scenarios are:" ] ||
  fail "the first line is '$first', not one that names the unknown scenario"
listed=$(tail -n +2 "$work/out" | tr -d '\r' | sed 's/^ *//')
expected=$(printf '%s\n' "$@")
[ "$listed" = "$expected" ] || fail "the names listed are:
$listed
and not those of scenario_list.h:
$expected"

finish unknown_scenario
