#!/usr/bin/env bash
# Speed and memory of the worker, measured on the real executable under the box harness.
# Usage: scripts/bench.sh [--compare EXE] [ROUNDS [NAME...]]
#   --compare EXE  also times EXE, another build of the program, in the same rounds, and
#               prints its ratios beside the program's, round by round
#   ROUNDS      rounds of each speed measure (default 5)
#   NAME        a speed file to measure, one of the names below, not a path of yours
#               (default: every one, then the memory measure too); the files are made
#               once, in build/bench/, and only those measured
#   -h, --help  prints this and ends
# One at a time in a clone, beside the other scripts that run the program; Ctrl-C
# stops the measure and its Wine (status 130).

#   speed: for each file, round after round, the worker's time from its creation to its
#          own call for its sum box, both stamped in the program by the harness (the
#          box's time to appear is the system's); the floor, the same file read through the same
#          kind of stream (text mode, the program's block size) with nothing parsed, by
#          a small program of the benchmark's own under Wine; the anchor, the same bytes
#          already in memory summed by a plain loop of the standard library's from_chars
#          (to double, narrowed to float, added in order), also under Wine; and awk
#          summing the file natively. Prints per round, and as the median of the rounds
#          with their spread: (program - fixed cost) / floor, where the fixed cost is the
#          program's time on a tiny file (starting the worker, opening the file, the
#          message), since the floor times the reading alone; the reader / the floor in one
#          process of the benchmark's own, which reads the file both ways one after the
#          other (processes of their own differ by up to twice on this kind of machine);
#          program / from_chars loop; program / awk.
#   memory: the process's peak working set on files that could make a reader grow,
#          against a run on a tiny file.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

# The speed files, each in one line: its name, the goal for (program - fixed cost) /
# floor, what it holds, and the awk program that writes it.
speed_names=()
declare -A speed_goal speed_about speed_maker
speed_file() { speed_names+=("$1"); speed_goal[$1]=$2; speed_about[$1]=$3; speed_maker[$1]=$4; }
speed_file numbers.txt 1.5 '25 million numbers (%.6f, uniform in [-1000, 1000]), about 285 MB' 'BEGIN { srand(20261222); for (i = 0; i < 25000000; i++) printf "%.6f\n", rand() * 2000 - 1000 }'
speed_file digits.txt 1.6 '50 million one-digit numbers, one a line, 100 MB' 'BEGIN { srand(20261222); for (i = 0; i < 50000000; i++) printf "%d\n", int(rand() * 10) }'
# Magnitudes spread over twelve decades, signs of both kinds.
speed_file g17.txt 2.0 '10 million round-trip doubles (%.17g) of magnitudes 1e-6 to 1e6' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.17g\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
speed_file sci.txt 1.5 '10 million numbers in scientific notation (%e)' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%e\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
speed_file int10.txt 1.5 '10 million integers of 10 digits' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.0f\n", 1000000000 + int(rand() * 9000000000) }'
speed_file int19.txt 2.3 '10 million integers of 19 digits' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.0f\n", 1e18 + rand() * 8e18 }'
speed_file int20.txt 3.0 '10 million integers of 20 digits, as 64-bit values of 10^19 and more' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%d%09d%05d%05d\n", 1 + int(rand() * 9), int(rand() * 1e9), int(rand() * 1e5), int(rand() * 1e5) }'
speed_file g9-crlf.txt 1.9 '10 million round-trip floats (%.9g), CR LF line ends' 'BEGIN { srand(20261223); for (i = 0; i < 10000000; i++) printf "%.9g\r\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }'
speed_file mixed.txt 2.2 '10 million numbers of all the shapes above, blanks and tabs between' 'BEGIN { srand(20261223); split("%.17g %e %.6f %.9g %d %.3f", f, " "); split(" |\t|\n|  |\r\n", g, "|")
  for (i = 0; i < 10000000; i++) { x = (rand() * 2 - 1) * 10 ^ int(rand() * 8 - 3); k = 1 + int(rand() * 6)
    printf f[k] g[1 + int(rand() * 5)], (k == 5 ? int(x * 1000) : x) } }'

# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then
  header_usage
  echo "The speed files:"
  for name in "${speed_names[@]}"; do printf '  %-12s %s\n' "$name" "${speed_about[$name]}"; done
  exit 0
fi
other=
if [ "${1:-}" = --compare ]; then
  [ $# -ge 2 ] || refuse "--compare needs the executable to compare with"
  other=$2
  if [ ! -f "$other" ] || [ ! -r "$other" ]; then refuse "no executable '$other' to compare with"; fi
  other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
  shift 2
fi
case ${1:-} in -*) refuse "unknown option '$1'" ;; esac
rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || refuse "ROUNDS must be a whole number from 1 up, not '$rounds'"
shift $(($# > 0 ? 1 : 0))
only=("$@")
for name in "${only[@]}"; do
  case $name in
    */*) refuse "'$name' is a path; the files are the benchmark's own, named: ${speed_names[*]}" ;;
    *) if [ -z "$name" ] || [ -z "${speed_goal[$name]+set}" ]; then
         refuse "no speed file named '$name'; the names are: ${speed_names[*]}"
       fi ;;
  esac
done

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
# shellcheck source=lifetime.sh
source "$(dirname "$0")/lifetime.sh"
one_at_a_time
need_packages "${base_packages[@]}"
build_project "the program, the box harness and the benchmark's programs" "under half a minute" \
  aplicativo-thread box_harness stream_floor from_chars_loop reader_and_floor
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

measured=("${only[@]}")
[ ${#measured[@]} -gt 0 ] || measured=("${speed_names[@]}")
for name in "${measured[@]}"; do make_file "$name" awk "${speed_maker[$name]}"; done
make_file tiny.txt printf '1 2 3\n'
if [ ${#only[@]} -eq 0 ]; then
  make_file long-number.txt zeros 200000000 1
  make_file long-fraction.txt sh -c 'printf "0."; head -c 200000000 /dev/zero | tr "\0" 0; printf "1 2"'
  make_file long-line.txt sh -c 'yes 1.25 | head -n 40000000 | tr "\n" " "'
fi

prefix=$wine_prefix_null
start_prefix "$prefix" null
on_end rm -f "$prefix/drive_c/teste.txt"

# Puts a data file in place as C:\teste.txt. A copy, not a link: the tests write and
# delete C:\teste.txt in this prefix; and a new file, so that a link someone left there is
# replaced, not written through.
place() { cp --remove-destination "$data/$1" "$prefix/drive_c/teste.txt"; }
# Runs the program (or EXE) on C:\teste.txt; prints the harness's lines (worker_seconds, ...).
measure() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" time "${1:-$build_dir/aplicativo-thread.exe}" |
    tr -d '\r'
}
floor() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/bench/stream_floor.exe" 'C:\teste.txt' | tr -d '\r'
}
from_chars_loop() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/bench/from_chars_loop.exe" 'C:\teste.txt' | tr -d '\r'
}
reader_and_floor() {
  "$build_dir/wine-exec.sh" "$build_dir/tests/bench/reader_and_floor.exe" 'C:\teste.txt' | tr -d '\r'
}
field() { awk -v k="$1" '$1 == k { print $2 }'; }
now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of the values and, in brackets, the least and the greatest.
spread() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.3f (%.3f to %.3f)", m, v[1], v[NR] }'; }

# The program's fixed cost: the median of its times on a tiny file.
place tiny.txt
fixed=$(for _ in 1 2 3 4 5; do measure | field worker_seconds; done | median)
echo "fixed cost (tiny file, median of 5): $fixed s"
if [ -n "$other" ]; then
  other_fixed=$(for _ in 1 2 3 4 5; do measure "$other" | field worker_seconds; done | median)
  echo "fixed cost of $other: $other_fixed s"
fi

speed() {  # file
  local name=$1 goal=${speed_goal[$1]} bytes out program floor_seconds loop_seconds start awk_seconds
  local net_ratios=() loop_ratios=() awk_ratios=() other_ratios=() other_seconds note together together_ratios=()
  bytes=$(stat -c %s "$data/$name")
  place "$name"
  echo "speed: $name, $bytes bytes, $rounds rounds"
  for round in $(seq "$rounds"); do
    out=$(measure)
    program=$(field worker_seconds <<<"$out")
    floor_seconds=$(floor | field floor_seconds)
    loop_seconds=$(from_chars_loop | field loop_seconds)
    together=$(reader_and_floor)
    together_ratios+=("$(awk -v r="$(field reader_seconds <<<"$together")" -v f="$(field floor_seconds <<<"$together")" \
      'BEGIN { printf "%.3f", r / f }')")
    start=$(now)
    awk '{s+=$1} END {printf "%f", s}' "$data/$name" >/dev/null
    awk_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", b - a }')
    net_ratios+=("$(awk -v p="$program" -v c="$fixed" -v f="$floor_seconds" 'BEGIN { printf "%.3f", (p - c) / f }')")
    note=
    if [ -n "$other" ]; then
      other_seconds=$(measure "$other" | field worker_seconds)
      other_ratios+=("$(awk -v p="$other_seconds" -v c="$other_fixed" -v f="$floor_seconds" 'BEGIN { printf "%.3f", (p - c) / f }')")
      note="; compared: ${other_ratios[-1]}"
    fi
    loop_ratios+=("$(awk -v p="$program" -v l="$loop_seconds" 'BEGIN { printf "%.3f", p / l }')")
    awk_ratios+=("$(awk -v p="$program" -v a="$awk_seconds" 'BEGIN { printf "%.3f", p / a }')")
    awk -v r="$round" -v p="$program" -v f="$floor_seconds" -v l="$loop_seconds" -v a="$awk_seconds" -v n="$bytes" \
        -v nr="${net_ratios[-1]}" -v lr="${loop_ratios[-1]}" -v ar="${awk_ratios[-1]}" -v note="$note" 'BEGIN {
      printf "  round %d: program %.3f s (%.0f MB/s), floor %.3f s, from_chars loop %.3f s, awk %.3f s; (program-fixed)/floor %s, program/loop %s, program/awk %s%s\n",
             r, p, n / p / 1e6, f, l, a, nr, lr, ar, note }'
    echo "           in one process: reader/floor ${together_ratios[-1]}"
  done
  echo "  (program - fixed cost)/floor: $(printf '%s\n' "${net_ratios[@]}" | spread) (goal: at most $goal)"
  if [ -n "$other" ]; then
    echo "  the same for $other: $(printf '%s\n' "${other_ratios[@]}" | spread)"
  fi
  echo "  in one process, reader/floor: $(printf '%s\n' "${together_ratios[@]}" | spread)"
  echo "  program/from_chars loop:      $(printf '%s\n' "${loop_ratios[@]}" | spread) (goal: below 1)"
  echo "  program/awk:                  $(printf '%s\n' "${awk_ratios[@]}" | spread)"
  echo "  last sum: $(sed -n "s/^result //p" <<<"$out")"
}

for name in "${measured[@]}"; do speed "$name"; done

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
