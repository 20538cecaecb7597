#!/usr/bin/env bash
# Sets everything up, builds, and runs the program under Wine with FILE as its C:\teste.txt.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/run.sh [FILE | --no-file]

Builds the program and runs it under Wine, with FILE (default: examples/teste.txt)
copied to its C:\teste.txt.
  --no-file   runs it with no C:\teste.txt, to see the message for a file that
              cannot be opened
  -h, --help  prints this and ends

With a display (DISPLAY set), the program's message boxes open on it and you answer
them yourself. Without one, a harness prints each box as it comes (caption: text) and
answers it, the closing message only once the worker has shown its result; then it
prints the program's exit status, and the script ends with that status.
TEXT
}

# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then usage; exit 0; fi
with_file=true
if [ "${1:-}" = --no-file ]; then
  with_file=false
  shift
  [ $# -eq 0 ] || refuse "unexpected argument '$1': --no-file takes no file"
fi
data_file_arguments "$@"

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
file=${1:-$project_dir/examples/teste.txt}

need_packages "${base_packages[@]}"
build_project "the program and the box harness" "under half a minute" aplicativo-thread box_harness
exe="$build_dir/aplicativo-thread.exe"

if [ -n "${DISPLAY:-}" ]; then
  prefix=$wine_prefix_desktop
  "$project_dir/tests/wine/start.sh" "$prefix" desktop
  rm -f "$prefix/drive_c/teste.txt"
  if $with_file; then cp "$file" "$prefix/drive_c/teste.txt"; fi
  echo "The program's boxes open on $DISPLAY; answer them there."
  status=0
  WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all wine "$exe" || status=$?
  echo "exit status $status"
else
  prefix=$wine_prefix_null
  echo "No display: each box is printed here as it comes, and answered."
  "$project_dir/tests/wine/start.sh" "$prefix" null
  rm -f "$prefix/drive_c/teste.txt"
  if $with_file; then cp "$file" "$prefix/drive_c/teste.txt"; fi
  charmap=$(locale charmap 2>/dev/null || echo UTF-8)
  set +e
  "$build_dir/wine-exec.sh" "$build_dir/tests/harness/box_harness.exe" show "$exe" |
    iconv -f UTF-8 -t "$charmap//TRANSLIT"
  status=${PIPESTATUS[0]}
  set -e
fi
"$project_dir/tests/wine/stop.sh" "$prefix"
exit "$status"
