#!/usr/bin/env bash
# A read error from the system itself, not from a patched import: strace makes the K-th
# read of C:\teste.txt fail with EIO while the real program sums it (the prefix's server
# runs outside strace, started by the test fixture). The worker must say so, and no sum.
# Usage: real_read_error_test.sh WINE_EXEC HARNESS EXE PREFIX
set -uo pipefail
wine_exec=$1
harness=$2
exe=$3
prefix=$4
source "$(dirname "$0")/../checks.sh"
own_folder real-read-error
data="$prefix/drive_c/teste.txt"
trap 'rm -f "$data"; rm -rf "$work"' EXIT

run() {  # K, then the content's description; the file must be in place
  local out
  out=$(timeout 300 strace -f -qq -o /dev/null -e trace=read -e "inject=read:error=EIO:when=$1" -P "$data" \
          "$wine_exec" "$harness" show "$exe" 2>&1 | tr -d '\r')
  grep -qx "Thread: Não foi possível ler o arquivo até o fim" <<<"$out" ||
    fail "read $1 of $2 failing: no read-error box ($(grep '^Thread:' <<<"$out"))"
  ! grep -q "^Thread: A soma" <<<"$out" || fail "read $1 of $2 failing: a sum was shown"
  grep -qx "exit status 0" <<<"$out" || fail "read $1 of $2 failing: the process did not end with status 0"
}

printf '5\n' >"$data"
run 1 "a one-number file"
awk 'BEGIN { for (i = 0; i < 1048576; i++) print 1 }' >"$data"
run 3 "a file of 1,048,576 lines"

finish "real read error"
