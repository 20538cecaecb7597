#!/usr/bin/env bash
# The scripts as a user runs them, on the real program under real Wine, in a copy of the
# project with a Wine prefix of its own (the build's programs copied in, the installing
# and building stubbed out). Every run is marked by a variable in its environment, which
# all that it starts inherits, Wine's server and services too: "nothing left" is no
# process with that mark. Modes:
#   by_hand      the README's "One scenario by hand" commands, as written there
#   at_once      two run.sh at once give each its own sum; a display that does not answer
#                is told, and the run goes on headless
#   interrupted  Ctrl-C at each stage of run.sh (building, the prefix being made and
#                started, a headless run, a box standing on a display), SIGTERM, and
#                Ctrl-C while test.sh runs the tests: status 130 (143), the lines so far
#                kept, nothing left; while a box stands, nothing that run.sh started holds
#                the clone's lock
# Usage: script_runs_test.sh MODE SOURCE_DIR BUILD_DIR
set -uo pipefail
mode=$1
source_dir=$2
build_dir=$3
source "$(dirname "$0")/../checks.sh"
own_folder "script-runs-$mode"
# The lines below are UTF-8, whatever locale the tests were started in; one run checks
# another character set.
export LC_ALL=C.UTF-8

project=$work/project
mkdir -p "$project/build/tests/harness" "$project/tests" "$project/examples"
cp -pR "$source_dir/scripts" "$project/"
cp -pR "$source_dir/tests/wine" "$project/tests/"
cp "$source_dir/examples/teste.txt" "$project/examples/"
cp "$build_dir/aplicativo-thread.exe" "$project/build/"
cp "$build_dir/tests/harness/box_harness.exe" "$project/build/tests/harness/"
sed -e "s|@WINE_SCRIPTS@|$project/tests/wine|" -e "s|@WINE_EXEC_PREFIX@|$project/build/wineprefix|" \
  -e "s|@WINE_EXEC_ARCH@|win32|" "$source_dir/tests/wine/wine-exec.sh.in" >"$project/build/wine-exec.sh"
chmod +x "$project/build/wine-exec.sh"
# A configured build.
touch "$project/build/CMakeCache.txt" "$project/build/Makefile"

# Installing and building, stubbed: everything is installed, and a build has nothing to
# do unless STUB_BUILD_SECONDS makes it take that long. test.sh's CTest starts the
# copy's 32-bit prefix, as the tests' fixture does, and then runs for a minute.
stubs=$work/stubs
mkdir -p "$stubs"
real_cmake=$(command -v cmake)
real_ctest=$(command -v ctest)
for tool in apt-get dpkg-query sudo cmake ctest; do
  cat >"$stubs/$tool" <<STUB
#!/bin/sh
case "$tool \$1" in
  "cmake --version") exec "$real_cmake" --version ;;
  "ctest --help") exec "$real_ctest" --help ;;
  "cmake --build") sleep "\${STUB_BUILD_SECONDS:-0}" ;;
  "dpkg-query "*) echo "install ok installed" ;;
  "ctest "*) "$project/tests/wine/start.sh" "$project/build/wineprefix" && echo "tests running" && sleep 60 ;;
esac
STUB
  chmod +x "$stubs/$tool"
done

# Each run's own mark.
runs=0
# start_run OUT COMMAND...: starts COMMAND (with its settings NAME=VALUE first) from the
# copy's folder in the background, as the foreground job of a terminal would be: a
# process group of its own. Sets $run_pid and $mark.
start_run() {
  local out=$1
  shift
  runs=$((runs + 1))
  mark="script-runs-$$-$runs"
  (cd "$project" && exec setsid env SCRIPT_RUN_MARK="$mark" PATH="$stubs:$PATH" "$@") >"$out" 2>&1 </dev/null &
  run_pid=$!
}
# The processes of a run still there, one a line.
left_of() {  # MARK
  local f pid
  while IFS= read -r f; do
    pid=${f#/proc/}
    pid=${pid%/environ}
    echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
  done < <(grep -lzx "SCRIPT_RUN_MARK=$1" /proc/[0-9]*/environ 2>/dev/null)
}
# The processes of a run outside the script's own session (its program, Wine's server
# and services) that hold the clone's lock open: one left behind would keep every later
# run waiting.
lock_holders() {  # MARK SCRIPT_PID
  local session pid _
  session=$(awk '{print $6}' "/proc/$2/stat" 2>/dev/null)
  while read -r pid _; do
    [ "$(awk '{print $6}' "/proc/$pid/stat" 2>/dev/null)" != "$session" ] || continue
    find "/proc/$pid/fd" -lname '*/build/.script.lock' 2>/dev/null | grep -q . && echo "$pid"
  done < <(left_of "$1")
}
# Fails unless nothing of the run is left, within five seconds of its end.
nothing_left() {  # MARK WHAT
  local left until=$((SECONDS + 5))
  while [ "$SECONDS" -le "$until" ]; do
    left=$(left_of "$1")
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  fail "$2: left running: $(tr '\n' ';' <<<"$left")"
  # The test stops them itself, so that the next case starts clean.
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
}
# Waits up to SECONDS for a command to succeed.
within() {  # SECONDS COMMAND...
  local until=$((SECONDS + $1))
  shift
  while [ "$SECONDS" -le "$until" ]; do "$@" && return 0; sleep 0.1; done
  return 1
}
run_ended() { ! kill -0 "$run_pid" 2>/dev/null; }
has_line() { grep -qF -- "$2" "$1" 2>/dev/null; }
# (Read whole: grep -q would end first, and with pipefail the pipe would fail.)
runs_process() {
  local processes
  processes=$(left_of "$1")
  grep -qE -- "$2" <<<"$processes"
}
# ends_with OUT STATUS WHAT: waits for the run to end and checks its status.
ends_with() {
  local status=0
  if ! within 30 run_ended; then
    fail "$3: still running 30 seconds on"
    kill -KILL -- "-$run_pid" 2>/dev/null
  fi
  wait "$run_pid" || status=$?
  [ "$status" -eq "$2" ] || fail "$3: status $status, not $2: $(tail -c 400 "$1")"
}
# Whatever a failed case left is stopped when the test ends.
stop_everything() {
  local prefix
  for prefix in "$project"/build/wineprefix*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
  done
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop_everything EXIT

printf '1 2 3\n' >"$work/a.txt"
printf '4 5\n' >"$work/b.txt"

case $mode in
by_hand)
  # The commands as the README gives them, for the first scenario of the list.
  scenario=$(sed -n 's/^SCENARIO(\([a-z0-9_]*\),.*/\1/p' "$source_dir/tests/harness/scenario_list.h" | head -n1)
  mapfile -t commands < <(awk '/^- \*\*One scenario by hand\*\*/ { on = 1; next }
    on && /^- / { exit } on && /^      [^ ]/ { sub(/^      /, ""); print }' "$source_dir/README.md")
  [ ${#commands[@]} -eq 3 ] || fail "the README's by-hand part has ${#commands[@]} commands, not 3: ${commands[*]}"
  for command in "${commands[@]}"; do
    command=${command//NAME/$scenario}
    start_run "$work/out" bash -c "$command"
    ends_with "$work/out" 0 "[$command]"
    case $command in *box_harness.exe*)
      has_line "$work/out" "ok " || fail "[$command] no check printed: $(head -c 300 "$work/out")"
      ! has_line "$work/out" "FAIL" || fail "[$command] a check failed: $(grep FAIL "$work/out")" ;;
    esac
    case $command in *stop.sh*)
      left=$(for f in /proc/[0-9]*/environ; do grep -qzx "WINEPREFIX=$project/build/wineprefix" "$f" 2>/dev/null && echo "$f"; done)
      [ -z "$left" ] || fail "[$command] the prefix's processes are still there: $left" ;;
    esac
  done
  # A prefix that is not one is refused in one line.
  start_run "$work/out" tests/wine/stop.sh build/no-such-prefix
  ends_with "$work/out" 1 "[tests/wine/stop.sh build/no-such-prefix]"
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "[tests/wine/stop.sh build/no-such-prefix] not one line: $(cat "$work/out")"
  ;;
at_once)
  start_run "$work/first.out" scripts/run.sh "$work/a.txt"
  first=$run_pid first_mark=$mark
  within 30 has_line "$work/first.out" "No display" || fail "the first run does not start"
  start_run "$work/second.out" scripts/run.sh "$work/b.txt"
  second=$run_pid
  run_pid=$first
  ends_with "$work/first.out" 0 "the first of two runs at once"
  run_pid=$second
  ends_with "$work/second.out" 0 "the second of two runs at once"
  for run in "first:6" "second:9"; do
    out="$work/${run%:*}.out"
    grep -qx "Thread: A soma é: ${run#*:}.000000" "$out" ||
      fail "the ${run%:*} of two runs at once does not show its own sum, ${run#*:}: $(grep '^Thread' "$out")"
    grep -qx "exit status 0" "$out" || fail "the ${run%:*} of two runs at once lost its last line"
  done
  grep -q "^Waiting for scripts/run.sh (pid [0-9]*) to end" "$work/second.out" ||
    fail "the second of two runs at once does not say that it waits: $(head -c 300 "$work/second.out")"
  nothing_left "$first_mark" "two runs at once"

  start_run "$work/out" env DISPLAY=:777 scripts/run.sh "$work/a.txt"
  ends_with "$work/out" 0 "a run on a dead display"
  grep -qx "The display :777 does not answer: each box is printed here as it comes, and answered." "$work/out" ||
    fail "a run on a dead display does not say so: $(head -c 300 "$work/out")"
  grep -qx "Thread: A soma é: 6.000000" "$work/out" || fail "a run on a dead display does not go on headless"

  # In a terminal of plain ASCII the lines come in its character set.
  start_run "$work/out" env LC_ALL=C scripts/run.sh "$work/a.txt"
  ends_with "$work/out" 0 "a run in the C locale"
  grep -qx "Thread: A soma ?: 6.000000" "$work/out" ||
    fail "a run in the C locale does not show its lines in ASCII: $(grep '^Thread' "$work/out")"
  ;;
interrupted)
  # Ctrl-C in the build.
  start_run "$work/out" env STUB_BUILD_SECONDS=60 scripts/run.sh "$work/a.txt"
  within 10 runs_process "$mark" "sleep 60" || fail "the build never started"
  kill -INT -- "-$run_pid"
  ends_with "$work/out" 130 "Ctrl-C while building"
  nothing_left "$mark" "Ctrl-C while building"

  # Ctrl-C while the prefix is made, then while it starts: each time nothing is left,
  # and the next run makes or starts it all the same.
  for stage in "wineboot(\.exe)? --init" "wineboot"; do
    start_run "$work/out" scripts/run.sh "$work/a.txt"
    if within 60 runs_process "$mark" "$stage"; then
      # Well into the making of it (some ten seconds); starting it is over in a second.
      if [ "$stage" != wineboot ]; then sleep 3; fi
      kill -INT -- "-$run_pid"
      ends_with "$work/out" 130 "Ctrl-C while '$stage' runs"
      nothing_left "$mark" "Ctrl-C while '$stage' runs"
    else
      fail "no '$stage' in a run: $(head -c 300 "$work/out")"
    fi
    # shellcheck disable=SC2015  # the wait, then its own check
    [ "$stage" = wineboot ] || { start_run "$work/out" scripts/run.sh "$work/a.txt"; ends_with "$work/out" 0 "a run after an interrupted making of the prefix"; }
  done

  # Ctrl-C and SIGTERM in a headless run, once the announcement is shown: the lines so
  # far stay, and no exit status is made up.
  for signal in INT TERM; do
    start_run "$work/out" scripts/run.sh "$work/a.txt"
    if within 30 has_line "$work/out" "Teste: Vamos criar o thread!"; then
      if [ "$signal" = INT ]; then kill -INT -- "-$run_pid"; expected=130; else kill -TERM "$run_pid"; expected=143; fi
      ends_with "$work/out" "$expected" "SIG$signal in a headless run"
      has_line "$work/out" "Teste: Aplicativo thread" || fail "SIG$signal in a headless run: the lines so far are lost"
      ! has_line "$work/out" "exit status" || fail "SIG$signal in a headless run: an exit status is shown"
      has_line "$work/out" "run.sh: stopped by SIG$signal; what it started is stopped too" ||
        fail "SIG$signal in a headless run: no line says what stopped it: $(tail -c 300 "$work/out")"
    else
      fail "a headless run shows no announcement: $(head -c 300 "$work/out")"
    fi
    nothing_left "$mark" "SIG$signal in a headless run"
  done

  # Ctrl-C with a display, while a box stands unanswered; first the desktop prefix made
  # and stopped by hand, as the README gives it.
  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  within 10 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
  start_run "$work/out" env DISPLAY=":$display" tests/wine/start.sh build/wineprefix-desktop desktop
  ends_with "$work/out" 0 "[tests/wine/start.sh build/wineprefix-desktop desktop]"
  started_mark=$mark
  start_run "$work/out" tests/wine/stop.sh build/wineprefix-desktop
  ends_with "$work/out" 0 "[tests/wine/stop.sh build/wineprefix-desktop]"
  nothing_left "$started_mark" "[tests/wine/stop.sh build/wineprefix-desktop]"
  start_run "$work/out" env DISPLAY=":$display" scripts/run.sh "$work/a.txt"
  if within 60 runs_process "$mark" "aplicativo-thread.exe"; then
    sleep 2
    holders=$(lock_holders "$mark" "$run_pid")
    [ -z "$holders" ] || fail "what run.sh started holds the clone's lock: $(left_of "$mark" | grep -E "^(${holders//$'\n'/|}) ")"
    kill -INT -- "-$run_pid"
    ends_with "$work/out" 130 "Ctrl-C while a box stands on a display"
    ! has_line "$work/out" "exit status" || fail "Ctrl-C while a box stands: an exit status is shown"
  else
    fail "the program never ran on the display: $(head -c 300 "$work/out")"
  fi
  nothing_left "$mark" "Ctrl-C while a box stands on a display"

  # Ctrl-C while test.sh runs the tests, which have started the 32-bit prefix.
  start_run "$work/out" scripts/test.sh -R nothing
  if within 60 has_line "$work/out" "tests running"; then
    kill -INT -- "-$run_pid"
    ends_with "$work/out" 130 "Ctrl-C while the tests run"
  else
    fail "test.sh did not run the tests: $(head -c 300 "$work/out")"
  fi
  nothing_left "$mark" "Ctrl-C while the tests run"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

finish "script runs ($mode)"
