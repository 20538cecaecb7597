# Shared by the check scripts: each failure is reported and counted, and the script ends
# with "NAME: ok" and status 0 only when there was none.
# shellcheck shell=bash
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# own_folder NAME: sets $work to a new temporary folder, removed when the script ends.
own_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# finish NAME: the script's last word, and its status.
finish() {
  if [ "$failures" -eq 0 ]; then echo "$1: ok"; fi
  [ "$failures" -eq 0 ]
}
