#!/usr/bin/env bash
# Sets everything up, builds, and runs every test, as many at once as there are
# processors; ends with CTest's summary and status.
# Usage: scripts/test.sh [CTEST-OPTION...]
#   CTEST-OPTION  goes on to CTest (see ctest --help): -R REGEX runs only the tests whose
#                 names match it, and fails when none does; -j N overrides the default
#   -h, --help    prints this and ends
set -euo pipefail
# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi

# CTest passes over an option it does not know, in silence, and would then run every
# test: each argument is checked against the options in the installed CTest's own help,
# and whether each takes a value after it.
check_ctest_arguments() {
  local -A kind
  local name value arg expect=
  while read -r name value; do
    [ -n "${kind[$name]+set}" ] || kind[$name]=$value
  done < <(ctest --help | awk '/^  -/ {
    n = split($0, t, /[ ,]+/)
    for (i = 1; i <= n; i++) {
      if (t[i] ~ /^=/ || t[i] ~ /=$/) break
      if (t[i] !~ /^-/) continue
      name = t[i]; k = "none"
      if (sub(/\[?=.*/, "", name)) k = "joined"
      else if (i < n && t[i + 1] ~ /^\[/) k = "optional"
      else if (i < n && t[i + 1] ~ /^[^-=\/]/) k = "value"
      print name, k
    } }')
  for arg in "$@"; do
    if [ "$expect" = value ]; then expect=; continue; fi
    if [ "$expect" = optional ]; then
      expect=
      case $arg in -*) ;; *) continue ;; esac
    fi
    case $arg in
      -j[0-9]*) ;;  # the one joined value CTest takes
      -*)
        name=${arg%%=*}
        [ -n "${kind[$name]+set}" ] || refuse "unknown CTest option '$arg'"
        [[ $arg == *=* ]] || expect=${kind[$name]} ;;
      *) refuse "unexpected argument '$arg': not the value of an option" ;;
    esac
  done
  [ "$expect" != value ] || refuse "CTest option '${*: -1}' needs a value"
}
# Without CMake yet, the check waits for the installation of it.
checked=false
if command -v ctest >/dev/null; then check_ctest_arguments "$@"; checked=true; fi

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
need_packages "${base_packages[@]}"
$checked || check_ctest_arguments "$@"
test_packages
build_project "everything: the program, its tests and the clang copy" "about a minute"
cd "$build_dir"
ctest --output-on-failure --no-tests=error --timeout 600 --parallel "$(nproc)" "$@"
