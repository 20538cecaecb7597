#!/usr/bin/env bash
# The timeline of a real run on a small file: its events come in an order the program
# allows, and every box the harness saw is in the picture, with its text. No pixels and
# no times are compared.
# Usage: timeline_test.sh WINE_EXEC HARNESS EXE SOURCE_DIR
set -uo pipefail
wine_exec=$1
harness=$2
exe=$3
source_dir=$4
source "$(dirname "$0")/checks.sh"
own_folder timeline

printf '1 2 3\n' >"$work/small.txt"
csv="$work/timeline.csv"
"$wine_exec" "$harness" timeline "$exe" "$work/small.txt" "$csv" >/dev/null 2>&1 || fail "the run did not end with status 0"
[ -s "$csv" ] || { fail "no data recorded"; finish timeline; exit 1; }
awk -f "$source_dir/scripts/timeline_svg.awk" "$csv" >"$work/timeline.svg" || fail "the picture could not be drawn"

# The events, by what they are: start and end in ms.
event() {  # lane kind text -> "start end", or nothing
  awk -F, -v l="$1" -v k="$2" -v t="$3" 'NR > 1 && $1 == l && $2 == k {
    s = $0; for (i = 1; i <= 4; i++) sub(/^[^,]*,/, "", s); gsub(/"/, "", s)
    if (t == "" || s == t) { print $3, $4; exit } }' "$csv"
}
greeting=$(event main box "Teste: Aplicativo thread")
announcement=$(event main box "Teste: Vamos criar o thread!")
count=$(event main count "")
work_=$(event worker work "")
sum=$(event worker box "Thread: A soma é: 6.000000")
closing=$(event main box "Teste: Já esperamos bastante...")
end=$(event process end "")
for e in greeting announcement count work_ sum closing end; do
  [ -n "${!e}" ] || fail "no $e in the data"
done
boxes=$(awk -F, 'NR > 1 && $2 == "box"' "$csv" | wc -l)
[ "$boxes" -eq 4 ] || fail "$boxes boxes in the data, not 4"

# a <= b, with a millisecond for the rounding of two clocks.
before() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b + 1) }' || fail "$3 ($1 ms, then $2 ms)"; }
if [ "$failures" -eq 0 ]; then
  read -r _ g1 <<<"$greeting"; read -r a0 a1 <<<"$announcement"; read -r c0 c1 <<<"$count"
  read -r w0 w1 <<<"$work_"; read -r s0 s1 <<<"$sum"; read -r z0 z1 <<<"$closing"; read -r e0 _ <<<"$end"
  before "$g1" "$a0" "the announcement comes after the greeting is answered"
  before "$a1" "$w0" "the worker is created once the announcement is answered"
  before "$a1" "$c0" "the count starts once the announcement is answered"
  before "$w0" "$w1" "the worker's work runs forward"
  before "$w1" "$s0" "the sum comes at the end of the worker's work"
  before "$c1" "$z0" "the closing message comes at the end of the count"
  before "$s1" "$e0" "the process ends after the sum is answered"
  before "$z1" "$e0" "the process ends after the closing message is answered"
fi

# Every box the harness saw, with its text, in the picture.
while IFS= read -r text; do
  grep -qF ">$text</text>" "$work/timeline.svg" || fail "the picture does not show the box '$text'"
done < <(awk -F, 'NR > 1 && $2 == "box" { s = $0; for (i = 1; i <= 4; i++) sub(/^[^,]*,/, "", s); gsub(/"/, "", s); print s }' "$csv")

finish timeline
