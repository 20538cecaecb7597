#!/usr/bin/env bash
# Runs the real program headless under the box harness and draws a timeline of the run:
# the main thread and the worker on one time axis, each box from when it appears to when
# it is answered, the count, the worker's work and the process's end.
#   scripts/timeline.sh [FILE]     a run on FILE (default examples/teste.txt); writes
#                                  build/timeline/NAME.csv (the harness's data) and
#                                  build/timeline/NAME.svg (drawn from it), and prints
#                                  the times as text
#   scripts/timeline.sh --pictures remakes docs/pictures/timeline-small.svg (the example
#                                  file) and timeline-large.svg (a file made here, long
#                                  enough that the closing box comes first)
set -euo pipefail
usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }
pictures=false
case ${1:-} in
  -h|--help) usage; exit 0 ;;
  --pictures) pictures=true; shift ;;
  -*) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }
# A file that cannot be read is told before anything is installed or built.
if [ $# -eq 1 ] && { [ ! -f "$1" ] || [ ! -r "$1" ]; }; then
  echo "timeline.sh: cannot read the data file '$1'" >&2
  exit 2
fi

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
need_packages "${base_packages[@]}"
build_project >/dev/null
out="$build_dir/timeline"
mkdir -p "$out"
prefix=$wine_prefix_null
"$project_dir/tests/wine/start.sh" "$prefix" null
trap '"$project_dir/tests/wine/stop.sh" "$prefix"' EXIT

timeline() {  # data file, name: the run, its CSV and its SVG
  local csv="$out/$2.csv" svg="$out/$2.svg" status=0
  "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" timeline \
    "$build_dir/aplicativo-thread.exe" "$1" "$csv" || status=$?
  [ -s "$csv" ] || { echo "timeline.sh: the harness recorded nothing (status $status)" >&2; exit 1; }
  # The picture names the file and its size; TIMELINE_NOTE, if set, says more under the
  # title (that the machine was busy, say).
  awk -v file="$(basename "$1")" -v bytes="$(wc -c <"$1")" -v note="${TIMELINE_NOTE:-}" \
    -f "$project_dir/scripts/timeline_svg.awk" "$csv" >"$svg"
  echo "timeline of a run on $1 (exit status $status):"
  awk -F, 'NR > 1 { t = $0; for (k = 1; k <= 4; k++) sub(/^[^,]*,/, "", t); gsub(/"/, "", t)
    printf "  %-7s %-5s %8.1f ms to %8.1f ms  %s\n", $1, $2, $3, $4, t }' "$csv" | sort -k3,3n
  echo "data: $csv"
  echo "picture: $svg"
}

if $pictures; then
  large="$out/large.txt"
  if [ ! -s "$large" ]; then
    echo "making $large ..."
    # Numbers of 23 significant digits, which only the exact path reads: summing them
    # takes several times as long as the count.
    awk 'BEGIN { srand(20261223); for (i = 0; i < 12000000; i++) printf "%.22e\n", (rand() * 2 - 1) * 10 ^ int(rand() * 12 - 6) }' >"$large.part"
    mv "$large.part" "$large"
  fi
  timeline "$project_dir/examples/teste.txt" timeline-small
  timeline "$large" timeline-large
  cp "$out/timeline-small.svg" "$out/timeline-large.svg" "$project_dir/docs/pictures/"
  echo "copied both pictures to docs/pictures/"
else
  file=${1:-$project_dir/examples/teste.txt}
  name=$(basename "$file"); name=${name%.*}
  timeline "$(cd "$(dirname "$file")" && pwd)/$(basename "$file")" "$name"
fi
