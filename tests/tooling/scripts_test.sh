#!/usr/bin/env bash
# The scripts, on stubs of every tool they call to install, build and run: each checks its
# arguments before it installs or builds anything (-h and --help print its own usage with
# status 0, under sh too; a wrong option or argument is one line that names it, with
# status 2); a failure to install or build is status 1; a build with nothing to do says
# nothing; test.sh hands CTest what its help lists; and two scripts of one clone never run
# the program at once; tests/wine/stop.sh fails when its server does not stop. The scripts
# run from a copy of scripts/, with a PATH whose package, build and Wine tools are stubs
# that record each call: a row that expects no call fails when the script got as far as
# setting up.
# Usage: scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../checks.sh"
own_folder scripts_test

project=$work/project
mkdir -p "$project/build"
cp -pR "$source_dir/scripts" "$project/"
# A configured build: the scripts configure only a new one.
touch "$project/build/CMakeCache.txt" "$project/build/Makefile"
calls=$work/calls
stubs=$work/stubs
mkdir -p "$stubs"
real_ctest=$(command -v ctest) || { fail "no ctest, whose help test.sh reads"; finish scripts_test; exit 1; }
real_id=$(command -v id)
# What a stub does, set per row: STUB_CMAKE_VERSION, what `cmake --version` says;
# STUB_BUILD, what the build does (nothing, work, or fail); STUB_MISSING, a package that
# is not installed; STUB_UID, the user's id; STUB_SECONDS, how long a run or the tests take.
for tool in apt-get apt-cache dpkg dpkg-query sudo cmake ctest make wineserver Xvfb clang clang++ \
  convert icotool xdpyinfo id; do
  cat >"$stubs/$tool" <<STUB
#!/bin/sh
case "$tool \$*" in
  "ctest --help") exec "$real_ctest" --help ;;
  "cmake --version") echo "cmake version \${STUB_CMAKE_VERSION:-3.25.1}"; exit 0 ;;
  "clang -dumpversion") echo 14; exit 0 ;;
  "id -u") echo "\${STUB_UID:-\$("$real_id" -u)}"; exit 0 ;;
  id*) exec "$real_id" "\$@" ;;
  # The display :99 answers; any other does not.
  xdpyinfo*) [ "\$DISPLAY" = :99 ]; exit ;;
  # A server that does not stop: its wait ends as a timeout's would, with a failure.
  "wineserver -w") [ -z "\${STUB_SERVER_STAYS:-}" ] || exit 124 ;;
esac
echo "$tool \$*" >>"$calls"
case "$tool \$*" in
  dpkg-query*" \${STUB_MISSING:-none}") echo "not-installed" ;;
  dpkg-query*) echo "install ok installed" ;;
  "cmake --build"*)
    # Lines as make prints them.
    case \${STUB_BUILD:-nothing} in
      nothing) printf '%s\n' "[  2%] Performing build step for 'clang_build'" "[ 50%] Built target number_reading" \
                 "[ 87%] No install step for 'clang_build'" "[ 89%] Completed 'clang_build'" "[100%] Built target box_harness" ;;
      work) printf '%s\n' "[ 50%] Built target number_reading" "[ 60%] Building CXX object app/CMakeFiles/x.dir/main.cpp.obj" \
              "[100%] Linking CXX executable aplicativo-thread.exe" ;;
      fail) echo "main.cpp:1:1: error: expected something" >&2; exit 2 ;;
    esac ;;
  ctest*) sleep "\${STUB_SECONDS:-0}" ;;
esac
exit 0
STUB
  chmod +x "$stubs/$tool"
done

# The build's own Wine scripts, in the copy: each records its call and what the program
# would find as C:\teste.txt in the prefix it runs in, at the run's end. The harness's
# headless run prints its last line; its timeline writes a CSV.
mkdir -p "$project/tests/wine"
for stub in "$project/tests/wine/start.sh" "$project/tests/wine/stop.sh" "$project/tests/wine/exec.sh" \
  "$project/build/wine-exec.sh"; do
  cat >"$stub" <<STUB
#!/bin/sh
sleep "\${STUB_SECONDS:-0}"
prefix=\${WINEPREFIX:-$project/build/wineprefix}
case "\$(basename "\$0") \$1" in "exec.sh "*) prefix=\$1 ;; esac
data=\$(cat "\$prefix/drive_c/teste.txt" 2>/dev/null || echo none)
echo "\$(basename "\$0") \$* (teste.txt: \$data)" >>"$calls"
case "\$2" in
  show) echo "exit status 0" ;;
  timeline) printf '%s\n' 'lane,kind,start_ms,end_ms,text' 'main,box,1,2,"Teste: a <b> & ""c"""' 'process,end,3,3,"end"' >"\$5" ;;
esac
STUB
  chmod +x "$stub"
done

# What the rows hand the scripts.
data=$work/data.txt
printf '1 2 3\n' >"$data"
folder=$work/folder
mkdir "$folder"
# shellcheck disable=SC2034  # the rows name them
{
  missing=$work/missing.txt
  # A name that the timeline's picture, an XML file, must escape.
  odd_name="$work/a<b&c.txt"
  printf '1\n' >"$odd_name"
}
# A named pipe: a copy of it would wait for a writer for ever.
pipe=$work/pipe
mkfifo "$pipe"
unreadable=$work/unreadable.txt
printf '1\n' >"$unreadable"
chmod 000 "$unreadable"
# The PATH of a user who cannot use sudo: the stubs, and the system's folders less sudo.
no_sudo_path=$stubs-no-sudo
mkdir -p "$no_sudo_path"
cp -p "$stubs"/* "$no_sudo_path/"
rm "$no_sudo_path/sudo"
IFS=: read -ra path_folders <<<"$PATH"
shadows=0
for folder_on_path in "${path_folders[@]}"; do
  if [ -x "$folder_on_path/sudo" ]; then
    shadow=$work/shadow$((++shadows))
    cp -rs "$folder_on_path" "$shadow" 2>/dev/null
    rm -f "$shadow/sudo"
    no_sudo_path+=:$shadow
  else
    no_sudo_path+=:$folder_on_path
  fi
done

# Rows: status | text expected in the output (!TEXT: not in it) | calls expected (- for
# none, * for any, or extended regular expressions, separated by ';', each matching one
# recorded call, or with ! none) | command, after settings NAME=VALUE.
rows() {
  local script
  # Every script, the ones added later too.
  for script in "$project"/scripts/*; do
    if [ ! -f "$script" ] || [ ! -x "$script" ]; then continue; fi
    script=$(basename "$script")
    echo "0|scripts/$script|-|$script -h"
    echo "0|--help|-|$script --help"
    echo "0|scripts/$script|-|sh $script --help"
    echo "2|option '--no-such-option'|-|$script --no-such-option"
  done
  cat <<'ROWS'
2|run.sh: unknown option '-x' (see |-|run.sh -x
2|'$folder' is a folder, not a data file|-|run.sh "$folder"
2|no data file '$missing'|-|run.sh "$missing"
2|cannot read the data file '$pipe'|-|run.sh "$pipe"
2|unexpected argument 'b'|-|run.sh "$data" b
2|unexpected argument '$data'|-|run.sh --no-file "$data"
0|--no-file|-|run.sh --help
2|timeline.sh: unknown option '-x'|-|timeline.sh -x
2|'$folder' is a folder, not a data file|-|timeline.sh "$folder"
2|no data file '$missing'|-|timeline.sh "$missing"
2|unexpected argument '$data': --pictures takes no file|-|timeline.sh --pictures "$data"
0|--pictures|-|timeline.sh --help
2|'$folder' is a folder, not a data file|-|photograph.sh "$folder"
2|no data file '$missing'|-|photograph.sh "$missing"
2|unexpected argument 'b'|-|photograph.sh "$data" b
2|no speed file named 'nosuch.txt'; the names are: numbers.txt digits.txt g17.txt|-|bench.sh 1 nosuch.txt
2|'$data' is a path; the files are the benchmark's own|-|bench.sh 1 "$data"
2|no speed file named 'nosuch.txt'|-|bench.sh 1 digits.txt nosuch.txt
2|ROUNDS must be a whole number from 1 up, not '0'|-|bench.sh 0
2|ROUNDS must be a whole number from 1 up, not 'x'|-|bench.sh x digits.txt
0|  mixed.txt |-|bench.sh --help
2|SECONDS must be a whole number from 1 up, not '0'|-|fuzz.sh 0
2|unexpected argument '20'|-|fuzz.sh 10 20
2|--built takes two arguments|-|fuzz.sh --built "$data"
2|no fuzzer at '$missing'|-|fuzz.sh --built "$missing" 5
2|unexpected argument 'x'|-|make-icon.sh x
0|Usage: scripts/test.sh|-|test.sh -R nosuchtest --help
2|unknown CTest option '-Rnosuchtest'|-|test.sh -Rnosuchtest
2|unknown CTest option '-x'|-|test.sh -R nosuchtest -x
2|CTest option '--tests-regex' takes its value after it, not after '='|-|test.sh --tests-regex=x
2|unknown CTest option '--no-such-thing=x'|-|test.sh --no-such-thing=x
2|CTest option '-R' needs a value|-|test.sh -R
2|CTest option '--output-log' needs a value|-|test.sh -R x --output-log
2|unexpected argument 'nosuchtest'|-|test.sh nosuchtest
2|'--build-and-test' builds another project|-|test.sh --build-and-test a b
0|!Built target|^cmake --build ;^ctest .*--no-tests=error.* -R nosuchtest$|test.sh -R nosuchtest
0||^ctest .* -j8 -R nosuchtest$|test.sh -j8 -R nosuchtest
0||^ctest .* -j 8 --tests-information 1,3 -E x$|test.sh -j 8 --tests-information 1,3 -E x
0||^ctest .* -I 2 --rerun-failed --test-load 3 --repeat until-fail:2 --no-tests=ignore$|test.sh -I 2 --rerun-failed --test-load 3 --repeat until-fail:2 --no-tests=ignore
0||^ctest .* -O $work/log.txt --output-junit $work/out/x.xml --add-notes /abs/notes.txt$|test.sh -O log.txt --output-junit out/x.xml --add-notes /abs/notes.txt
0|Building everything: the program, its tests and the clang copy ...|*|STUB_BUILD=work test.sh -R x
0|[ 60%] Building CXX object|*|STUB_BUILD=work test.sh -R x
0|!Building|^wine-exec.sh .*box_harness.exe show .*aplicativo-thread.exe \(teste.txt: 1 2 3\)$|run.sh "$data"
0|Building the program and the box harness ...|*|STUB_BUILD=work run.sh "$data"
0|!Linking|*|STUB_BUILD=work run.sh "$data"
1|run.sh: the build failed|!wine-exec.sh|STUB_BUILD=fail run.sh "$data"
1|test.sh: the build failed|!^ctest --test-dir|STUB_BUILD=fail test.sh -R x
0||^wine-exec.sh .*box_harness.exe show .*aplicativo-thread.exe \(teste.txt: none\)$|run.sh --no-file
0|exit status 0|^exec.sh .*wineprefix-desktop win32 .*aplicativo-thread.exe \(teste.txt: none\)$|DISPLAY=:99 run.sh --no-file
0|The display :777 does not answer|^wine-exec.sh .*box_harness.exe show .*\(teste.txt: 1 2 3\)$;!^exec.sh|DISPLAY=:777 run.sh "$data"
1|Missing packages, and neither root nor sudo to install them; as root, run: apt-get update && apt-get install zip|!^apt-get;!^cmake --build|STUB_UID=1000 STUB_MISSING=zip PATH=$no_sudo_path run.sh "$data"
0||^apt-get install .*zip;^cmake --build|STUB_MISSING=zip run.sh "$data"
1|CMake 3.25 or later is needed; this system has 3.22|!^cmake --build|STUB_CMAKE_VERSION=3.22.1 run.sh "$data"
0||^cmake --build|STUB_CMAKE_VERSION=3.28.1 run.sh "$data"
0||^cmake --build|STUB_CMAKE_VERSION=3.25.0 run.sh "$data"
0|timeline of a run on $odd_name|^wine-exec.sh .* timeline |timeline.sh "$odd_name"
ROWS
  # Root reads every file, whatever its mode.
  if [ "$(id -u)" -ne 0 ]; then
    echo "2|cannot read the data file '\$unreadable'|-|run.sh \"\$unreadable\""
    echo "2|cannot read the data file '\$unreadable'|-|timeline.sh \"\$unreadable\""
    echo "2|cannot read the data file '\$unreadable'|-|photograph.sh \"\$unreadable\""
  fi
}

# run_script OUT ERR COMMAND...: a script of the copy, with its settings first, from $work.
run_script() {
  local out=$1 err=$2 settings=() shell=()
  shift 2
  while [[ $1 == *=* ]]; do settings+=("$1"); shift; done
  if [ "$1" = sh ]; then shell=(sh); shift; fi
  (cd "$work" && env -u DISPLAY PATH="$stubs:$PATH" "${settings[@]}" timeout 20 "${shell[@]}" "$project/scripts/$1" "${@:2}") \
    >"$out" 2>"$err" </dev/null
}
# A C:\teste.txt left from before, in both prefixes.
leave_data_files() {
  local prefix
  for prefix in wineprefix wineprefix-desktop; do
    mkdir -p "$project/build/$prefix/drive_c"
    echo left >"$project/build/$prefix/drive_c/teste.txt"
  done
}

while IFS='|' read -r status text expected command; do
  eval "set -- $command"
  text=$(eval "printf '%s' \"$text\"")
  expected=$(eval "printf '%s' \"$expected\"")
  : >"$calls"
  leave_data_files
  out=$work/out err=$work/err got=0
  run_script "$out" "$err" "$@" || got=$?
  row="[$command]"
  [ "$got" -eq "$status" ] || fail "$row status $got, not $status: $(head -c 300 "$err")"
  case $text in
    '') ;;
    '!'*) ! grep -qF -- "${text#!}" "$out" "$err" || fail "$row '${text#!}' in: $(head -c 300 "$out" "$err")" ;;
    *) grep -qF -- "$text" "$out" "$err" || fail "$row no '$text' in: $(head -c 300 "$out" "$err")" ;;
  esac
  if [ "$status" -eq 2 ]; then
    [ ! -s "$out" ] || fail "$row printed on standard output: $(head -c 300 "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$row $(wc -l <"$err") lines on standard error, not one"
  elif [ "$expected" = - ]; then
    [ ! -s "$err" ] || fail "$row printed on standard error: $(head -c 300 "$err")"
  fi
  case $expected in
    '*') ;;
    -) [ ! -s "$calls" ] || fail "$row set up before checking its arguments: $(tr '\n' ';' <"$calls")" ;;
    *)
      IFS=';' read -ra patterns <<<"$expected"
      for pattern in "${patterns[@]}"; do
        case $pattern in
          '!'*) ! grep -qE -- "${pattern#!}" "$calls" || fail "$row a call like '${pattern#!}' in: $(tr '\n' ';' <"$calls")" ;;
          *) grep -qE -- "$pattern" "$calls" || fail "$row no call like '$pattern' in: $(tr '\n' ';' <"$calls")" ;;
        esac
      done ;;
  esac
done < <(rows)

# The timeline's picture of a data file whose name, and a box whose text, XML must
# escape, parses, and says both as they are.
svg="$project/build/timeline/a<b&c.svg"
if ! xmllint --noout "$svg" 2>"$work/xmllint.err"; then
  fail "the timeline's picture of 'a<b&c.txt' does not parse: $(head -c 300 "$work/xmllint.err")"
else
  for said in "A run on a<b&c.txt" 'Teste: a <b> & "c"'; do
    [ "$(xmllint --xpath "boolean(//*[local-name()='text'][contains(., '$said')])" "$svg" 2>/dev/null)" = true ] ||
      fail "the timeline's picture does not say '$said'"
  done
fi

# Two scripts at once in one clone: the second waits for the first, says so in one line
# that names it, and the two never mix: each starts its prefix, runs and stops it before
# the other does, and each run finds its own data file. The first takes two seconds at
# each step; the second starts while it runs.
at_once() {  # FIRST-COMMAND | SECOND-COMMAND | the calls of both, in order
  local first=$1 second=$2 expected=$3 row="[$1] beside [$2]" seen
  : >"$calls"
  leave_data_files
  eval "set -- STUB_SECONDS=2 $first"
  run_script "$work/first.out" "$work/first.err" "$@" &
  local first_pid=$!
  sleep 0.7
  eval "set -- $second"
  run_script "$work/second.out" "$work/second.err" "$@" || fail "$row the second ended with status $?"
  wait "$first_pid" || fail "$row the first ended with status $?"
  grep -q "^Waiting for scripts/${first%% *} (pid [0-9]*) to end" "$work/second.out" ||
    fail "$row the second does not say that it waits for the first: $(head -c 300 "$work/second.out")"
  [ "$(grep -c '^Waiting' "$work/second.out")" -eq 1 ] || fail "$row not one line of waiting"
  ! grep -q '^Waiting' "$work/first.out" || fail "$row the first waited"
  seen=$(awk '$1 ~ /^(start.sh|stop.sh|wine-exec.sh|exec.sh|ctest)$/ {
      t = $1; if (t == "wine-exec.sh" && match($0, /teste.txt: [^)]*/)) t = t "(" substr($0, RSTART + 11, RLENGTH - 11) ")"
      printf "%s ", t }' "$calls")
  [ "$seen" = "$expected" ] || fail "$row the calls were, in order: $seen; not $expected"
}
second_data=$work/second.txt
printf '4 5\n' >"$second_data"
at_once "run.sh '$data'" "run.sh '$second_data'" \
  "start.sh wine-exec.sh(1 2 3) stop.sh start.sh wine-exec.sh(4 5) stop.sh "
at_once "timeline.sh '$data'" "run.sh '$second_data'" \
  "start.sh wine-exec.sh(left) stop.sh start.sh wine-exec.sh(4 5) stop.sh "
at_once "test.sh -R x" "test.sh -R y" "ctest stop.sh ctest stop.sh "

# tests/wine/stop.sh itself: it fails, in one line, when the prefix's server does not stop.
mkdir -p "$work/prefix"
for stays in "" 1; do
  status=0
  env STUB_SERVER_STAYS="$stays" PATH="$stubs:$PATH" sh "$source_dir/tests/wine/stop.sh" "$work/prefix" \
    >"$work/stop.out" 2>&1 || status=$?
  if [ -z "$stays" ]; then
    [ "$status" -eq 0 ] || fail "[stop.sh] status $status for a server that stops: $(cat "$work/stop.out")"
  else
    [ "$status" -eq 1 ] || fail "[stop.sh] status $status, not 1, for a server that does not stop"
    if [ "$(wc -l <"$work/stop.out")" -ne 1 ] || ! grep -q "did not stop" "$work/stop.out"; then
      fail "[stop.sh] not one line saying that the server did not stop: $(cat "$work/stop.out")"
    fi
  fi
done

finish scripts_test
