#!/usr/bin/env bash
# Sets everything up, builds, and runs every test, as many at once as there are
# processors; ends with CTest's summary and status.
# Usage: scripts/test.sh [CTEST-OPTION...]
#   CTEST-OPTION  goes on to CTest, any option its help (ctest --help) lists, with its
#                 value: -R REGEX runs only the tests whose names match it, and fails
#                 when none does; -j N (or -jN) overrides the default; a relative file
#                 (-O log.txt, --output-junit x.xml) is taken from the current folder
#   -h, --help    prints this and ends
# One at a time in a clone, as the tests use the build's Wine prefixes: a second one
# waits for the first, and says so. Ctrl-C stops the tests and their Wine (status 130).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi

# CTest passes over an option it does not know, in silence, and would then run every
# test: each argument is checked against the forms in the installed CTest's own help,
# each with what it takes after it: nothing (none), a value (value), a value unless the
# next argument is an option (optional), a value after "=" (joined), or either (either).
# A value named <file>, <dir> or <script> is a path, which is made absolute, as CTest
# reads some of them from the build folder. Sets ctest_arguments.
ctest_forms() {
  ctest --help | awk '
    /^  [-\/]/ {
      line = $0
      sub(/^  /, "", line)
      # The description starts at "= " after the forms.
      if (match(line, / *= [A-Z]/)) line = substr(line, 1, RSTART - 1)
      # Forms are separated by commas outside brackets.
      n = 0; depth = 0; form = ""
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "[" || c == "<") depth++
        if (c == "]" || c == ">") depth--
        if (c == "," && depth == 0) { forms[++n] = form; form = ""; continue }
        form = form c
      }
      forms[++n] = form
      shared = ""
      for (k = 1; k <= n; k++) {
        f = forms[k]; sub(/^ +/, "", f); sub(/ +$/, "", f)
        name = f; sub(/ .*/, "", name)
        rest = f; if (!sub(/^[^ ]+ +/, "", rest)) rest = ""
        kind = "none"
        if (name ~ /\[=/) { sub(/\[=.*/, "", name); kind = "either" }
        else if (name ~ /=/) { sub(/=.*/, "", name); kind = "joined" }
        else if (rest ~ /^\[/) kind = "optional"
        else if (rest != "") kind = "value"
        path = rest ~ /<(file|dir|script)>/ ? "path" : "plain"
        name_of[k] = name; kind_of[k] = kind; path_of[k] = path
        if (kind == "value" || kind == "optional") { shared = kind; shared_path = path }
      }
      # A form shown without its value takes the value of the others on its line
      # (-I [...], --tests-information).
      for (k = 1; k <= n; k++) {
        if (kind_of[k] == "none" && shared != "") { kind_of[k] = shared; path_of[k] = shared_path }
        if (name_of[k] in unshown) kind_of[k] = "value"
        if (name_of[k] ~ /^-/) print name_of[k], kind_of[k], path_of[k]
      }
    }
    # Options whose value the help does not show.
    BEGIN { split("--test-load --test-timeout --overwrite --submit-index", u, " "); for (i in u) unshown[u[i]] }'
}
absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$PWD/$1" ;; esac; }
check_ctest_arguments() {
  local -A kind path joined
  local name k p arg expect='' expect_path='' option=''
  while read -r name k p; do
    case $k in joined | either) joined[$name]=yes ;; esac
    [ -n "${kind[$name]+set}" ] || { kind[$name]=$k; path[$name]=$p; }
  done < <(ctest_forms)
  ctest_arguments=()
  for arg in "$@"; do
    if [ -n "$expect" ]; then
      if [ "$expect" = value ] || [[ $arg != -* ]]; then
        if [ "$expect_path" = path ]; then arg=$(absolute "$arg"); fi
        ctest_arguments+=("$arg")
        expect=
        continue
      fi
      expect=
    fi
    case $arg in
      -j[0-9]*) ;;  # the one value CTest takes joined to its option
      --build-and-test | --build-* | --test-command)
        refuse "'$arg' builds another project; this script runs this project's tests" ;;
      -*=*)
        name=${arg%%=*}
        [ -n "${kind[$name]+set}" ] || refuse "unknown CTest option '$arg'"
        [ -n "${joined[$name]:-}" ] || refuse "CTest option '$name' takes its value after it, not after '='" ;;
      -*)
        [ -n "${kind[$arg]+set}" ] || refuse "unknown CTest option '$arg'"
        option=$arg
        case ${kind[$arg]} in
          value | optional) expect=${kind[$arg]} expect_path=${path[$arg]} ;;
          joined) refuse "CTest option '$arg' takes its value after '=' ($arg=...)" ;;
        esac ;;
      *) refuse "unexpected argument '$arg': not the value of an option" ;;
    esac
    ctest_arguments+=("$arg")
  done
  [ "$expect" != value ] || refuse "CTest option '$option' needs a value"
}
# Without CMake yet, the check waits for the installation of it.
checked=false
if command -v ctest >/dev/null; then check_ctest_arguments "$@"; checked=true; fi

# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
# shellcheck source=lifetime.sh
source "$(dirname "$0")/lifetime.sh"
one_at_a_time
need_packages "${base_packages[@]}"
$checked || check_ctest_arguments "$@"
test_packages
build_project --progress "everything: the program, its tests and the clang copy" "about a minute"
# An interrupted run leaves no prefix of the tests running (the tests' own fixtures stop
# them on a run that ends).
on_end stop_prefix "$wine_prefix_null"
on_end stop_prefix "$wine_prefix_wow64"
run_group ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --timeout 600 \
  --parallel "$(nproc)" "${ctest_arguments[@]}"
