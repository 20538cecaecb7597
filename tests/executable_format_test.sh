#!/usr/bin/env bash
# Checks the shipped executable itself: its header, imports, icon, texts and count.
# Usage: executable_format_test.sh CHECK EXE   (CHECK: header, imports, icon, texts, count)
set -uo pipefail
check=$1
exe=$2
objdump=i686-w64-mingw32-objdump
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() {  # text pattern description
  grep -qE -e "$2" <<<"$1" || fail "$3 (no line matching '$2')"
}

case $check in
header)
  headers=$("$objdump" -p "$exe")
  expect_line "$("$objdump" -f "$exe")" "file format pei-i386" "a PE32 image"
  expect_line "$("$objdump" -f "$exe")" "^architecture: i386," "for i386"
  expect_line "$headers" "^Magic[[:space:]]+010b" "PE32 optional header"
  expect_line "$headers" "^Subsystem[[:space:]]+00000002" "graphical subsystem"
  expect_line "$headers" "^SizeOfStackReserve[[:space:]]+02000000$" "32 MiB stack reserved"
  expect_line "$headers" "^SizeOfStackCommit[[:space:]]+00001000$" "4 KiB stack committed"
  expect_line "$headers" "^SizeOfHeapReserve[[:space:]]+00100000$" "1 MiB heap reserved"
  expect_line "$headers" "^SizeOfHeapCommit[[:space:]]+00001000$" "4 KiB heap committed"
  flags=$(awk '/^DllCharacteristics/ {print $2}' <<<"$headers")
  (( (16#$flags & 0x40) != 0 )) || fail "address-space randomisation is off (DllCharacteristics $flags)"
  (( (16#$flags & 0x100) != 0 )) || fail "no-execute compatibility is off (DllCharacteristics $flags)"
  ;;
imports)
  dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll user32.dll " ] ||
    fail "imports other DLLs than the system's own: $dlls"
  ;;
icon)
  resources=$(wrestool -l "$exe")
  [ "$(grep -c 'type=group_icon' <<<"$resources")" -eq 1 ] || fail "not exactly one icon group: $resources"
  [ "$(grep -c 'type=icon ' <<<"$resources")" -eq 1 ] || fail "not exactly one icon image: $resources"
  expect_line "$resources" "--type=14 --name=500 " "icon group 500"
  expect_line "$resources" "--type=3 --name=1 " "icon 1"
  ico=$(mktemp)
  wrestool -x --type=14 --name=500 "$exe" -o "$ico"
  images=$(icotool -l "$ico")
  rm -f "$ico"
  [ "$images" = "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16" ] ||
    fail "icon is not one 32x32 image in 16 colours: $images"
  ;;
texts)
  # Each text in code page 1252 with its terminating zero (and the end of whatever precedes it).
  texts=(
    'Teste' 'Aplicativo thread' 'Vamos criar o thread!' 'Falha em criar o thread!'
    'J\xE1 esperamos bastante\.\.\.' 'C:\\teste\.txt'
    'Thread' 'Imposs\xEDvel abrir o arquivo' 'A soma \xE9: %f'
    'O arquivo cont\xE9m um valor inv\xE1lido na linha %llu'
  )
  for t in "${texts[@]}"; do
    LC_ALL=C grep -q -a -P "\x00$t\x00" "$exe" || fail "text not found as cp1252 bytes: $t"
  done
  ;;
count)
  # The count's loop: a comparison with 420,400,699, continuing while below or equal.
  body=$("$objdump" -d --no-show-raw-insn "$exe" | awk '/<__Z8BusyWaitv>:/ {on=1} on && /ret/ {print; exit} on')
  [ -n "$body" ] || fail "BusyWait not found"
  expect_line "$body" 'cmp[[:space:]]+\$0x190ece3b,' "compares the counter with 420,400,699"
  expect_line "$body" 'jbe[[:space:]]' "goes on while the counter is at most that (unsigned)"
  expect_line "$body" 'mov[[:space:]]+%e[a-d]x,0x[0-9a-f]+\(%esp\)' "stores every increment"
  ;;
*)
  fail "unknown check $check"
  ;;
esac

if [ "$failures" -eq 0 ]; then echo "$check: ok"; fi
[ "$failures" -eq 0 ]
