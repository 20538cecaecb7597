#!/usr/bin/env bash
# Speed and memory of the worker, measured on the real executable under the box harness.
#   speed: for each file, round after round, the worker's time from the answer to the
#          announcement to its sum box; the floor, the same file read through the same
#          kind of stream (text mode, the program's block size) with nothing parsed, by
#          a small program of the benchmark's own under Wine; the anchor, the same bytes
#          already in memory summed by a plain loop of the standard library's from_chars
#          (to double, narrowed to float, added in order), also under Wine; and awk
#          summing the file natively. Prints per round and as medians: (program - fixed
#          cost) / floor, where the fixed cost is the program's time on a tiny file
#          (starting the worker, opening the file, showing the box), since the floor times
#          the reading alone; program / from_chars loop; program / awk.
#     numbers.txt  25 million numbers (%.6f, uniform in [-1000, 1000]), about 285 MB
#     digits.txt   50 million one-digit numbers, one a line, 100 MB
#     g17.txt      10 million round-trip doubles (%.17g) of magnitudes 1e-6 to 1e6
#     sci.txt      10 million numbers in scientific notation (%e)
#     int10.txt    10 million integers of 10 digits
#     int19.txt    10 million integers of 19 digits
#     int20.txt    10 million integers of 20 digits, as 64-bit values of 10^19 and more
#     g9-crlf.txt  10 million round-trip floats (%.9g), CR LF line ends
#     mixed.txt    10 million numbers of all the shapes above, blanks and tabs between
#   memory: the process's peak working set on files that could make a reader grow,
#          against a run on a tiny file.
# Usage: scripts/bench.sh [ROUNDS [FILE...]]   (default 5 rounds, every file). Files are
# made once, in build/bench/.
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/bench.sh [ROUNDS [FILE...]]" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
only=("$@")

need_packages "${base_packages[@]}"
build_project >/dev/null
data="$build_dir/bench"
mkdir -p "$data"

make_file() {  # name, then the command that writes it to standard output
  local name=$1; shift
  if [ ! -s "$data/$name" ]; then
    echo "making $name ..." >&2
    "$@" > "$data/$name.part"
    mv "$data/$name.part" "$data/$name"
  fi
}
zeros() { head -c "$1" /dev/zero | tr '\0' "$2"; }

make_file numbers.txt awk 'BEGIN { srand(20261222); for (i = 0; i < 25000000; i++) printf "%.6f\n", rand() * 2000 - 1000 }'
make_file digits.txt awk 'BEGIN { srand(20261222); for (i = 0; i < 50000000; i++) printf "%d\n", int(rand() * 10) }'
# Magnitudes spread over twelve decades, signs of both kinds.
make_file g17.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.17g\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
make_file sci.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%e\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
make_file int10.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.0f\n", 1000000000 + int(rand() * 9000000000) }'
make_file int19.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.0f\n", 1e18 + rand() * 8e18 }'
make_file int20.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%d%09d%05d%05d\n", 1 + int(rand() * 9), int(rand() * 1e9), int(rand() * 1e5), int(rand() * 1e5) }'
make_file g9-crlf.txt awk 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.9g\r\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
make_file mixed.txt awk 'BEGIN { srand(20261223); split("%.17g %e %.6f %.9g %d %.3f", f, " "); split(" |\t|\n|  |\r\n", g, "|")
  for (i = 0; i < 10000000; i++) { x = (rand() * 2 - 1) * 10 ^ int(rand() * 8 - 3); k = 1 + int(rand() * 6)
    printf f[k] g[1 + int(rand() * 5)], (k == 5 ? int(x * 1000) : x) } }'
make_file tiny.txt printf '1 2 3\n'
make_file long-number.txt zeros 200000000 1
make_file long-fraction.txt sh -c 'printf "0."; head -c 200000000 /dev/zero | tr "\0" 0; printf "1 2"'
make_file long-line.txt sh -c 'yes 1.25 | head -n 40000000 | tr "\n" " "'

prefix=$wine_prefix_null
"$project_dir/tests/wine/start.sh" "$prefix" null
trap 'rm -f "$prefix/drive_c/teste.txt"; "$project_dir/tests/wine/stop.sh" "$prefix"' EXIT

# Puts a data file in place as C:\teste.txt. A copy, not a link: the tests write and
# delete C:\teste.txt in this prefix.
place() { cp "$data/$1" "$prefix/drive_c/teste.txt"; }
# Runs the program on C:\teste.txt; prints the harness's lines (worker_seconds, ...).
measure() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" time "$build_dir/aplicativo-thread.exe" |
    tr -d '\r'
}
floor() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/bench/stream_floor.exe" 'C:\teste.txt' | tr -d '\r'
}
from_chars_loop() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/bench/from_chars_loop.exe" 'C:\teste.txt' | tr -d '\r'
}
field() { awk -v k="$1" '$1 == k { print $2 }'; }
now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The program's fixed cost: the median of its times on a tiny file.
place tiny.txt
fixed=$(for _ in 1 2 3 4 5; do measure | field worker_seconds; done | median)
echo "fixed cost (tiny file, median of 5): $fixed s"

speed() {  # file, goal for (program - fixed cost) / floor
  local name=$1 goal=$2 bytes out program floor_seconds loop_seconds start awk_seconds
  local net_ratios=() loop_ratios=() awk_ratios=()
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qxF "$name"; then return; fi
  bytes=$(stat -c %s "$data/$name")
  place "$name"
  echo "speed: $name, $bytes bytes, $rounds rounds"
  for round in $(seq "$rounds"); do
    out=$(measure)
    program=$(field worker_seconds <<<"$out")
    floor_seconds=$(floor | field floor_seconds)
    loop_seconds=$(from_chars_loop | field loop_seconds)
    start=$(now)
    awk '{s+=$1} END {printf "%f", s}' "$data/$name" >/dev/null
    awk_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", b - a }')
    net_ratios+=("$(awk -v p="$program" -v c="$fixed" -v f="$floor_seconds" 'BEGIN { printf "%.3f", (p - c) / f }')")
    loop_ratios+=("$(awk -v p="$program" -v l="$loop_seconds" 'BEGIN { printf "%.3f", p / l }')")
    awk_ratios+=("$(awk -v p="$program" -v a="$awk_seconds" 'BEGIN { printf "%.3f", p / a }')")
    awk -v r="$round" -v p="$program" -v f="$floor_seconds" -v l="$loop_seconds" -v a="$awk_seconds" -v n="$bytes" \
        -v nr="${net_ratios[-1]}" -v lr="${loop_ratios[-1]}" -v ar="${awk_ratios[-1]}" 'BEGIN {
      printf "  round %d: program %.3f s (%.0f MB/s), floor %.3f s, from_chars loop %.3f s, awk %.3f s; (program-fixed)/floor %s, program/loop %s, program/awk %s\n",
             r, p, n / p / 1e6, f, l, a, nr, lr, ar }'
  done
  echo "  median (program - fixed cost)/floor: $(printf '%s\n' "${net_ratios[@]}" | median) (goal: at most $goal)"
  echo "  median program/from_chars loop:      $(printf '%s\n' "${loop_ratios[@]}" | median) (goal: below 1)"
  echo "  median program/awk:                  $(printf '%s\n' "${awk_ratios[@]}" | median)"
  echo "  last sum: $(sed -n "s/^result //p" <<<"$out")"
}

speed numbers.txt 1.7
speed digits.txt 1.8
speed g17.txt 2.3
speed sci.txt 2.0
speed int10.txt 1.9
speed int19.txt 2.3
speed int20.txt 3.0
speed g9-crlf.txt 1.9
speed mixed.txt 2.5

if [ ${#only[@]} -gt 0 ]; then exit 0; fi
echo
echo "memory: peak working set against a run on a tiny file (goal: at most 16 MiB more)"
place tiny.txt
base=$(measure | field peak_working_set_bytes)
printf '  %-18s %8.1f MiB\n' tiny.txt "$(awk -v b="$base" 'BEGIN { print b / 1048576 }')"
for name in long-number.txt long-fraction.txt long-line.txt; do
  place "$name"
  out=$(measure)
  peak=$(field peak_working_set_bytes <<<"$out")
  awk -v n="$name" -v p="$peak" -v b="$base" -v s="$(field worker_seconds <<<"$out")" -v r="$(sed -n 's/^result //p' <<<"$out")" 'BEGIN {
    printf "  %-18s %8.1f MiB, %+6.1f MiB, %.2f s, %s\n", n, p / 1048576, (p - b) / 1048576, s, r }'
done
