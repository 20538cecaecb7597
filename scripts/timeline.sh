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
#   scripts/timeline.sh -h|--help  prints this and ends
# One at a time in a clone, beside the other scripts that run the program; Ctrl-C
# stops the run and its Wine (status 130).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi
pictures=false
case ${1:-} in
  --pictures) pictures=true; shift
    [ $# -eq 0 ] || refuse "unexpected argument '$1': --pictures takes no file" ;;
esac
data_file_arguments "$@"

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
# shellcheck source=lifetime.sh
source "$(dirname "$0")/lifetime.sh"
one_at_a_time
need_packages "${base_packages[@]}"
build_project "the program and the box harness" "under half a minute" aplicativo-thread box_harness
out="$build_dir/timeline"
mkdir -p "$out"
start_prefix "$wine_prefix_null" null

timeline() {  # data file, name: the run, its CSV and its SVG
  local csv="$out/$2.csv" svg="$out/$2.svg" status=0
  run_group "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" timeline \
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
    # 354 MB of numbers of 23 significant digits, each converted twice (its first 19
    # digits and their successor): summing them takes several times as long as the count.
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
