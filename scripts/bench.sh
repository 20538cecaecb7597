#!/usr/bin/env bash
# Speed and memory of the worker, measured on the real executable under the box harness.
#   speed: 25 million numbers (%.6f, uniform in [-1000, 1000], about 285 MB), the worker's
#          time from the answer to the announcement to its sum box, against awk summing
#          the same file natively, round after round; prints MB/s and the median ratio.
#   memory: the process's peak working set on files that could make a reader grow,
#          against a run on a tiny file.
# Usage: scripts/bench.sh [ROUNDS]   (default 5). Files are made once, in build/bench/.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/bench.sh [ROUNDS]" >&2; exit 2; }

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
make_file tiny.txt printf '1 2 3\n'
make_file long-number.txt zeros 200000000 1
make_file long-fraction.txt sh -c 'printf "0."; head -c 200000000 /dev/zero | tr "\0" 0; printf "1 2"'
make_file long-line.txt sh -c 'yes 1.25 | head -n 40000000 | tr "\n" " "'

prefix=$wine_prefix_null
"$project_dir/tests/wine/start.sh" "$prefix" null
trap 'rm -f "$prefix/drive_c/teste.txt"; "$project_dir/tests/wine/stop.sh" "$prefix"' EXIT

# Runs the program on a data file; prints the harness's lines (worker_seconds, ...).
measure() {
  # A copy, not a link: the tests write and delete C:\teste.txt in this prefix.
  cp "$data/$1" "$prefix/drive_c/teste.txt"
  "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" time "$build_dir/aplicativo-thread.exe" |
    tr -d '\r'
}
field() { awk -v k="$1" '$1 == k { print $2 }'; }
now() { date +%s.%N; }

bytes=$(stat -c %s "$data/numbers.txt")
echo "speed: $data/numbers.txt, $bytes bytes, $rounds rounds"
ratios=()
for round in $(seq "$rounds"); do
  out=$(measure numbers.txt)
  program=$(field worker_seconds <<<"$out")
  start=$(now)
  awk '{s+=$1} END {printf "%f", s}' "$data/numbers.txt" >/dev/null
  awk_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", b - a }')
  ratio=$(awk -v p="$program" -v a="$awk_seconds" 'BEGIN { printf "%.3f", p / a }')
  ratios+=("$ratio")
  awk -v r="$round" -v p="$program" -v a="$awk_seconds" -v n="$bytes" -v q="$ratio" 'BEGIN {
    printf "round %d: program %.3f s (%.0f MB/s), awk %.3f s (%.0f MB/s), ratio %s\n",
           r, p, n / p / 1e6, a, n / a / 1e6, q }'
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median ratio program/awk: $median (goal: at most 0.25)"
echo "last sum: $(sed -n "s/^result //p" <<<"$out")"

echo
echo "memory: peak working set against a run on a tiny file (goal: at most 16 MiB more)"
base=$(measure tiny.txt | field peak_working_set_bytes)
printf '  %-18s %8.1f MiB\n' tiny.txt "$(awk -v b="$base" 'BEGIN { print b / 1048576 }')"
for name in long-number.txt long-fraction.txt long-line.txt; do
  out=$(measure "$name")
  peak=$(field peak_working_set_bytes <<<"$out")
  awk -v n="$name" -v p="$peak" -v b="$base" -v s="$(field worker_seconds <<<"$out")" -v r="$(sed -n 's/^result //p' <<<"$out")" 'BEGIN {
    printf "  %-18s %8.1f MiB, %+6.1f MiB, %.2f s, %s\n", n, p / 1048576, (p - b) / 1048576, s, r }'
done
