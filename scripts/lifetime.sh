# Shared by the scripts that build or run the program: one of them at a time in a clone,
# and what a script started is stopped however it ends, Ctrl-C and SIGTERM too. Source it
# after setup.sh, then: one_at_a_time; run_group COMMAND...; lines_of FUNCTION COMMAND...;
# on_end COMMAND....
# shellcheck shell=bash

# What the script started, each a process group of its own, so that a signal to the
# script reaches all of a build or a Wine run, and a terminal's Ctrl-C reaches the script
# itself even while a Windows program stands (Wine's processes do not end on SIGINT).
running_groups=()
# Commands run at the end, the last registered first.
end_commands=()

on_end() { end_commands+=("$(printf '%q ' "$@")"); }

end_script() {
  local status=$? pid i
  trap - EXIT INT TERM
  for pid in "${running_groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for ((i = ${#end_commands[@]} - 1; i >= 0; i--)); do eval "${end_commands[i]}" || true; done
  for pid in "${running_groups[@]}"; do
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exit "$status"
}
# The lines so far stay as they are; one line says why the rest does not come.
interrupted() {
  echo "$(basename "$0"): stopped by $1; what it started is stopped too" >&2
  exit "$2"
}
trap end_script EXIT
trap 'interrupted SIGINT 130' INT
trap 'interrupted SIGTERM 143' TERM

# start_group COMMAND...: starts COMMAND in the background as a session of its own and
# sets $started to its process id, which is also its group's. The clone's lock (fd 9)
# stays with the script: a Wine server left behind must not hold it.
start_group() {
  setsid "$@" 9>&- &
  started=$!
  running_groups+=("$started")
}

# wait_group PID: waits for a group's command and returns its status; a signal to the
# script does not wait for it.
wait_group() {
  local status=0 pid kept=()
  wait "$1" || status=$?
  for pid in "${running_groups[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  running_groups=("${kept[@]}")
  return "$status"
}

# run_group COMMAND...: runs COMMAND as a group of its own and returns its status.
run_group() {
  start_group "$@"
  wait_group "$started"
}

# lines_of FUNCTION COMMAND...: runs COMMAND as a group of its own and hands FUNCTION each
# line of its standard output as it comes, held nowhere; returns COMMAND's status.
lines_of() {
  local consumer=$1 line pid
  shift
  if [ -z "${lines_dir:-}" ]; then
    lines_dir=$(mktemp -d "${TMPDIR:-/tmp}/$(basename "$0" .sh).XXXXXX")
    on_end rm -rf "$lines_dir"
  fi
  rm -f "$lines_dir/lines"
  mkfifo "$lines_dir/lines"
  # The output goes to the pipe from inside the group: opening it here would wait for
  # the reader below.
  # shellcheck disable=SC2016  # expanded by that sh
  start_group sh -c 'exec "$@" >"$0"' "$lines_dir/lines" "$@"
  pid=$started
  while IFS= read -r line || [ -n "$line" ]; do "$consumer" "$line"; done <"$lines_dir/lines"
  wait_group "$pid"
}

# one_at_a_time: the script waits for any other script of the clone that builds or runs
# the program (they share build/, its Wine prefixes and their C:\teste.txt), saying so in
# one line, and holds the clone until it ends.
# shellcheck disable=SC2154  # build_dir comes from setup.sh
one_at_a_time() {
  local lock="$build_dir/.script.lock" holder
  mkdir -p "$build_dir"
  exec 9<>"$lock"
  if ! flock -n 9; then
    holder=$(cat "$lock" 2>/dev/null)
    echo "Waiting for ${holder:-another script} to end: it is using this clone's build and Wine prefixes."
    # In the background, so that a signal to the script does not wait for the lock; the
    # lock belongs to the open file, which the script holds.
    flock 9 &
    wait "$!"
  fi
  echo "scripts/$(basename "$0") (pid $$)" >"$lock"
}
