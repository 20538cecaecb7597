#!/usr/bin/env bash
# Photographs a whole run: the program under Wine's normal graphics driver on a virtual
# X display, one picture per box, and the sum beside the closing message.
# Pictures go to docs/pictures/.
#   scripts/photograph.sh [FILE]     a run on FILE (default examples/teste.txt)
#   scripts/photograph.sh -h|--help  prints this and ends
# One at a time in a clone, beside the other scripts that run the program; Ctrl-C
# stops the run, its Wine and its X server (status 130).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi
data_file_arguments "$@"
# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
# shellcheck source=lifetime.sh
source "$(dirname "$0")/lifetime.sh"
one_at_a_time
file=${1:-$project_dir/examples/teste.txt}

need_packages "${base_packages[@]}" xvfb imagemagick
build_project "the program and the box harness" "under half a minute" aplicativo-thread box_harness

out="$project_dir/docs/pictures"
work="$build_dir/photos"
rm -rf "$work"
mkdir -p "$out" "$work"

# A display number nobody uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
# Its group is stopped when the script ends, after the prefix (the ends run last first).
start_group Xvfb ":$display" -screen 0 760x360x24 -br -nolisten tcp </dev/null >/dev/null 2>&1
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

prefix=$wine_prefix_desktop
start_prefix "$prefix" desktop
# The title bars' buttons are drawn with Wine's Marlett, which this Wine does not find in
# its own folder: a copy in the prefix's font folder does.
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ ! -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ]; then
  cp "$marlett" "$prefix/drive_c/windows/Fonts/"
  stop_prefix "$prefix"
  start_prefix "$prefix" desktop
fi
cp "$file" "$prefix/drive_c/teste.txt"
# In a Wine desktop of its own, Wine draws the boxes' title bars itself: there is no
# window manager on the virtual display to do it.
start_group "$project_dir/tests/wine/exec.sh" "$prefix" win32 explorer /desktop=photographs,720x320 \
  "$build_dir/tests/harness/box_harness.exe" photo "$build_dir/aplicativo-thread.exe" "$work"
harness=$started

for name in greeting announcement result-and-closing; do
  for _ in $(seq 600); do [ -e "$work/$name.ready" ] && break; sleep 0.1; done
  [ -e "$work/$name.ready" ] || { echo "photograph.sh: no '$name' moment came" >&2; exit 1; }
  import -window root "$work/$name.png"
  # Off with the display's black edge, then the desktop around the boxes, leaving a margin.
  # No time chunks: the same picture gives the same bytes, and a rerun leaves the tree clean.
  convert "$work/$name.png" -trim +repage -trim +repage -bordercolor '#236e96' -border 12 \
    +set date:create +set date:modify -define png:exclude-chunk=date,time "$out/$name.png"
  touch "$work/$name.done"
  echo "photographed $name: docs/pictures/$name.png"
done
wait_group "$harness"
