# Shared by the scripts for their arguments; sourced first, so that a wrong argument is
# told before anything is installed or built.
# shellcheck shell=bash

# refuse WHAT: one line on standard error that says what was wrong, and status 2.
refuse() {
  echo "$(basename "$0"): $* (see $0 --help)" >&2
  exit 2
}

# header_usage: the script's usage, which is its first comment.
header_usage() {
  awk 'NR > 1 { if (!sub(/^# ?/, "")) exit; print }' "$0"
}

# wants_help ARG...: true when one of them asks for the usage.
wants_help() {
  local arg
  for arg in "$@"; do
    case $arg in -h | --help) return 0 ;; esac
  done
  return 1
}

# check_data_file PATH: refuses a data file that is not there, a folder, or one that
# cannot be read, which would otherwise fail only after the build, in a copy.
check_data_file() {
  if [ -d "$1" ]; then
    refuse "'$1' is a folder, not a data file"
  elif [ ! -e "$1" ]; then
    refuse "no data file '$1'"
  elif [ ! -f "$1" ] || [ ! -r "$1" ]; then
    refuse "cannot read the data file '$1'"
  fi
}

# data_file_arguments ARG...: what the scripts that run the program on a file take: no
# option, and at most one data file, which check_data_file accepts.
data_file_arguments() {
  case ${1:-} in -*) refuse "unknown option '$1'" ;; esac
  [ $# -le 1 ] || refuse "unexpected argument '$2': one data file at most"
  if [ $# -eq 1 ]; then check_data_file "$1"; fi
}
