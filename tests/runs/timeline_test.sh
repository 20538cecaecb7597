#!/usr/bin/env bash
# The timeline of a real run on a small file: its events come in an order the program
# allows, its times are milliseconds of the machine's own clock, and the picture shows
# every box the harness saw, with its text, every bar with a length and the two lanes
# apart. No pixels are compared, and no time is held to a goal.
# Usage: timeline_test.sh WINE_EXEC HARNESS EXE SOURCE_DIR
set -uo pipefail
wine_exec=$1
harness=$2
exe=$3
source_dir=$4
source "$(dirname "$0")/../checks.sh"
own_folder timeline

printf '1 2 3\n' >"$work/small.txt"
csv="$work/timeline.csv"
started=$(date +%s%N)
"$wine_exec" "$harness" timeline "$exe" "$work/small.txt" "$csv" >/dev/null 2>&1 || fail "the run did not end with status 0"
finished=$(date +%s%N)
[ -s "$csv" ] || { fail "no data recorded"; finish timeline; exit 1; }
awk -v file=small.txt -v bytes=6 -f "$source_dir/scripts/timeline_svg.awk" "$csv" >"$work/timeline.svg" ||
  fail "the picture could not be drawn"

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

  # The unit. The process lives within the harness's run, so its recorded end (counted
  # from its creation) cannot exceed the wall time measured around that run; and Wine's
  # start and the harness's own work around the process do not take four times as long
  # as the process itself (which stands through at least three boxes' hold), so it is
  # not below a fifth of it either. Times ten times too large or too small fall far
  # outside, however busy the machine.
  wall=$(( (finished - started) / 1000000 ))
  awk -v e="$e0" -v w="$wall" 'BEGIN { exit !(e <= w + 50 && e >= w / 5) }' ||
    fail "the process's recorded end, $e0 ms, does not fit the $wall ms of wall time around the run: not milliseconds"
fi

# Every box the harness saw, with its text, in the picture.
while IFS= read -r text; do
  grep -qF ">$text</text>" "$work/timeline.svg" || fail "the picture does not show the box '$text'"
done < <(awk -F, 'NR > 1 && $2 == "box" { s = $0; for (i = 1; i <= 4; i++) sub(/^[^,]*,/, "", s); gsub(/"/, "", s); print s }' "$csv")

# The title names the file and its size, and the legend says what each mark means.
for text in "A run on small.txt (6 bytes)" "box on screen" "count (main thread)" "reading and adding up (worker)" \
  "process ends"; do
  grep -qF "$text" "$work/timeline.svg" || fail "the picture does not say '$text'"
done

# The bars: each with a length, each lane's in a band of its own, and as many in each
# lane as the data has events there.
while IFS= read -r problem; do fail "$problem"; done < <(awk -v data="$csv" '
  function attr(name) {
    if (!match($0, " " name "=\"[^\"]*\"")) return ""
    return substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
  }
  BEGIN { while ((getline line <data) > 0) if (++row > 1 && split(line, f, ",") && f[2] != "end") events[f[1]]++ }
  /<rect class="bar"/ {
    l = attr("data-lane"); y = attr("y") + 0; h = attr("height") + 0; w = attr("width")
    name = match($0, /<title>[^<]*</) ? substr($0, RSTART + 7, RLENGTH - 8) : "(no title)"
    if (!(w + 0 > 0)) printf "the %s bar \"%s\" has no length (width \"%s\")\n", l, name, w
    if (!(l in low) || y < low[l]) low[l] = y
    if (!(l in high) || y + h > high[l]) high[l] = y + h
    bars[l]++
  }
  END {
    for (l in events) if (bars[l] + 0 != events[l]) printf "%d bars in the %s lane, for %d events\n", bars[l], l, events[l]
    for (a in low) for (b in low) if (a < b && low[a] < high[b] && low[b] < high[a])
      printf "the %s lane (y %s to %s) overlaps the %s lane (y %s to %s)\n", a, low[a], high[a], b, low[b], high[b]
  }' "$work/timeline.svg")

finish timeline
