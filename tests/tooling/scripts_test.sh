#!/usr/bin/env bash
# Every script checks its arguments before it installs or builds anything: -h and --help
# print its own usage with status 0, and a wrong option or argument is one line that
# names it, with status 2. The scripts run from a copy of scripts/, with a PATH whose
# package, build and Wine tools are stubs that record each call: a row that expects no
# call fails when the script got as far as setting up.
# Usage: scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../checks.sh"
own_folder scripts_test

project=$work/project
mkdir -p "$project/build"
cp -pR "$source_dir/scripts" "$project/"
calls=$work/calls
stubs=$work/stubs
mkdir -p "$stubs"
real_ctest=$(command -v ctest) || { fail "no ctest, whose help test.sh reads"; finish scripts_test; exit 1; }
for tool in apt-get apt-cache dpkg dpkg-query sudo cmake ctest make wineserver Xvfb clang clang++ \
  convert icotool; do
  cat >"$stubs/$tool" <<STUB
#!/bin/sh
case "$tool \$*" in
  "ctest --help") exec "$real_ctest" --help ;;
  "cmake --version") echo "cmake version 3.25.1"; exit 0 ;;
  "clang -dumpversion") echo 14; exit 0 ;;
esac
echo "$tool \$*" >>"$calls"
case $tool in dpkg-query) echo "install ok installed" ;; esac
STUB
  chmod +x "$stubs/$tool"
done

# The build's own Wine scripts, in the copy: each records its call and what the program
# would find as C:\teste.txt in the prefix it runs in.
mkdir -p "$project/tests/wine"
for stub in "$project/tests/wine/start.sh" "$project/tests/wine/stop.sh" "$project/build/wine-exec.sh" \
  "$stubs/wine"; do
  cat >"$stub" <<STUB
#!/bin/sh
prefix=\${WINEPREFIX:-$project/build/wineprefix}
data=\$(cat "\$prefix/drive_c/teste.txt" 2>/dev/null || echo none)
echo "\$(basename "\$0") \$* (teste.txt: \$data)" >>"$calls"
STUB
  chmod +x "$stub"
done

# What the rows hand the scripts.
data=$work/data.txt
printf '1 2 3\n' >"$data"
folder=$work/folder
mkdir "$folder"
# shellcheck disable=SC2034  # the rows name it
missing=$work/missing.txt
# A named pipe: a copy of it would wait for a writer for ever.
pipe=$work/pipe
mkfifo "$pipe"
unreadable=$work/unreadable.txt
printf '1\n' >"$unreadable"
chmod 000 "$unreadable"

# Rows: status | text expected in the output | calls expected (- for none, or extended
# regular expressions, separated by ';', each matching one recorded call) | command.
rows() {
  local script
  # Every script, the ones added later too.
  for script in "$project"/scripts/*; do
    if [ ! -f "$script" ] || [ ! -x "$script" ]; then continue; fi
    script=$(basename "$script")
    echo "0|scripts/$script|-|$script -h"
    echo "0|--help|-|$script --help"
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
2|CTest option '-R' needs a value|-|test.sh -R
2|unexpected argument 'nosuchtest'|-|test.sh nosuchtest
0||^cmake --build ;^ctest .*--no-tests=error.* -R nosuchtest$|test.sh -R nosuchtest
0||^wine-exec.sh .*box_harness.exe show .*aplicativo-thread.exe \(teste.txt: 1 2 3\)$|run.sh "$data"
0||^wine-exec.sh .*box_harness.exe show .*aplicativo-thread.exe \(teste.txt: none\)$|run.sh --no-file
0||^wine .*aplicativo-thread.exe \(teste.txt: none\)$|DISPLAY=:99 run.sh --no-file
ROWS
  # Root reads every file, whatever its mode.
  if [ "$(id -u)" -ne 0 ]; then
    echo "2|cannot read the data file '\$unreadable'|-|run.sh \"\$unreadable\""
    echo "2|cannot read the data file '\$unreadable'|-|timeline.sh \"\$unreadable\""
    echo "2|cannot read the data file '\$unreadable'|-|photograph.sh \"\$unreadable\""
  fi
}

while IFS='|' read -r status text expected command; do
  eval "set -- $command"
  settings=()
  while [[ $1 == *=* ]]; do settings+=("$1"); shift; done
  text=$(eval "printf '%s' \"$text\"")
  : >"$calls"
  # A C:\teste.txt left from before, in both prefixes.
  for prefix in wineprefix wineprefix-desktop; do
    mkdir -p "$project/build/$prefix/drive_c"
    echo left >"$project/build/$prefix/drive_c/teste.txt"
  done
  out=$work/out err=$work/err got=0
  (cd "$work" && env -u DISPLAY PATH="$stubs:$PATH" "${settings[@]}" timeout 20 "$project/scripts/$1" "${@:2}") \
    >"$out" 2>"$err" </dev/null || got=$?
  row="[$command]"
  [ "$got" -eq "$status" ] || fail "$row status $got, not $status: $(head -c 300 "$err")"
  [ -z "$text" ] || grep -qF -- "$text" "$out" "$err" || fail "$row no '$text' in: $(head -c 300 "$out" "$err")"
  if [ "$status" -eq 2 ]; then
    [ ! -s "$out" ] || fail "$row printed on standard output: $(head -c 300 "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$row $(wc -l <"$err") lines on standard error, not one"
  elif [ "$expected" = - ]; then
    [ ! -s "$err" ] || fail "$row printed on standard error: $(head -c 300 "$err")"
  fi
  if [ "$expected" = - ]; then
    [ ! -s "$calls" ] || fail "$row set up before checking its arguments: $(tr '\n' ';' <"$calls")"
  else
    IFS=';' read -ra patterns <<<"$expected"
    for pattern in "${patterns[@]}"; do
      grep -qE -- "$pattern" "$calls" || fail "$row no call like '$pattern' in: $(tr '\n' ';' <"$calls")"
    done
  fi
done < <(rows)
finish scripts_test
