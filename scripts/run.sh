#!/usr/bin/env bash
# Builds the program and runs it under Wine, with FILE copied to its C:\teste.txt.
# Usage: scripts/run.sh [FILE | --no-file]
#   FILE        the data file (default: examples/teste.txt)
#   --no-file   runs it with no C:\teste.txt, to see the message for a file that cannot
#               be opened
#   -h, --help  prints this and ends
# With a display (DISPLAY set, and answering), the program's message boxes open on it and
# you answer them yourself. Without one, a harness prints each box as it comes (caption:
# text) and answers it, the closing message only once the worker has shown its result;
# then it prints the program's exit status, and the script ends with that status. One
# run at a time in a clone: a second one waits for the first, and says so. Ctrl-C ends
# the run, boxes and Wine included, with status 130 (SIGTERM: 143).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi
with_file=true
if [ "${1:-}" = --no-file ]; then
  with_file=false
  shift
  [ $# -eq 0 ] || refuse "unexpected argument '$1': --no-file takes no file"
fi
data_file_arguments "$@"

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
# shellcheck source=lifetime.sh
source "$(dirname "$0")/lifetime.sh"
file=${1:-$project_dir/examples/teste.txt}
one_at_a_time

packages=("${base_packages[@]}")
# xdpyinfo, to ask the display whether it answers.
if [ -n "${DISPLAY:-}" ]; then packages+=(x11-utils); fi
need_packages "${packages[@]}"
# A display that does not answer would show nothing and still end with status 0.
if [ -n "${DISPLAY:-}" ] && ! timeout 10 xdpyinfo >/dev/null 2>&1; then
  headless_line="The display $DISPLAY does not answer: each box is printed here as it comes, and answered."
  unset DISPLAY
else
  headless_line="No display: each box is printed here as it comes, and answered."
fi
build_project "the program and the box harness" "under half a minute" aplicativo-thread box_harness
exe="$build_dir/aplicativo-thread.exe"

place_data_file() {  # PREFIX
  rm -f "$1/drive_c/teste.txt"
  if $with_file; then cp "$file" "$1/drive_c/teste.txt"; fi
}

# The harness writes UTF-8; each line goes out as it comes, in the terminal's character set.
charmap=$(locale charmap 2>/dev/null || echo UTF-8)
program_status=
# shellcheck disable=SC2317  # lines_of calls it
show_line() {
  local line=${1%$'\r'}
  case $line in "exit status "*) program_status=${line#exit status } ;; esac
  if [ "$charmap" = UTF-8 ]; then
    printf '%s\n' "$line"
  else
    iconv -f UTF-8 -t "$charmap//TRANSLIT" <<<"$line" 2>/dev/null || printf '%s\n' "$line"
  fi
}

if [ -n "${DISPLAY:-}" ]; then
  prefix=$wine_prefix_desktop
  start_prefix "$prefix" desktop
  place_data_file "$prefix"
  echo "The program's boxes open on $DISPLAY; answer them there."
  status=0
  run_group "$project_dir/tests/wine/exec.sh" "$prefix" win32 "$exe" || status=$?
  echo "exit status $status"
else
  prefix=$wine_prefix_null
  echo "$headless_line"
  start_prefix "$prefix" null
  place_data_file "$prefix"
  status=0
  lines_of show_line "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" show "$exe" || status=$?
  # Without its last line the harness gave up on the program: its own status would read
  # as a wrong argument.
  if [ -z "$program_status" ]; then
    echo "run.sh: the run did not end as the program should (harness status $status)" >&2
    status=1
  fi
fi
exit "$status"
