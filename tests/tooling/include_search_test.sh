#!/usr/bin/env bash
# The cross builds see only the cross toolchain's headers. Each build's own compile
# commands (its compile_commands.json) are run again, preprocessing only, with -v; the
# folders that the compiler then lists in its include search must not be the host's:
# not /usr/include, nothing under it (/usr/include/c++, ...), not /usr/local/include. A
# host C library's headers there would be found by libstdc++'s __has_include tests and
# make the objects need what the Windows runtime does not have. (mingw-w64's folders,
# /usr/i686-w64-mingw32/include and /usr/lib/gcc/i686-w64-mingw32/..., are its own.)
# Commands that differ only in their source file and object are run once.
# Usage: include_search_test.sh BUILD_DIR...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: include_search_test.sh BUILD_DIR..." >&2; exit 2; }

host_folder() {  # a folder of the include search, as the compiler printed it
  local path
  path=$(realpath -m "$1")
  case $path in
    /usr/include | /usr/include/* | /usr/local/include | /usr/local/include/*) return 0 ;;
    *) return 1 ;;
  esac
}

failures=0
for build in "$@"; do
  commands="$build/compile_commands.json"
  [ -s "$commands" ] || { echo "FAIL $build: no compile_commands.json"; failures=$((failures + 1)); continue; }
  declare -A seen=()
  checked=0
  while IFS= read -r directory && IFS= read -r file && IFS= read -r command; do
    words=()
    eval "words=($command)"
    flags=()
    for ((k = 0; k < ${#words[@]}; k++)); do
      case ${words[k]} in
        -o) k=$((k + 1)) ;;
        -c) ;;
        "$file") ;;
        *) flags+=("${words[k]}") ;;
      esac
    done
    key="$directory ${flags[*]}"
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    if ! search=$(cd "$directory" && "${flags[@]}" -E -v -o /dev/null "$file" 2>&1 >/dev/null); then
      echo "FAIL $build: the compile command of $file does not preprocess:"
      printf '%s\n' "$search" | sed 's/^/  /'
      failures=$((failures + 1))
      continue
    fi
    folders=$(printf '%s\n' "$search" | sed -n '/^#include .* search starts here:$/,/^End of search list\.$/{/^ /s/^ //p}')
    [ -n "$folders" ] || { echo "FAIL $build: $file: the compiler listed no include search"; failures=$((failures + 1)); }
    while IFS= read -r folder; do
      [ -n "$folder" ] || continue
      if host_folder "$folder"; then
        echo "FAIL $build: $file: the host's $folder is in the include search of ${flags[0]}"
        failures=$((failures + 1))
      fi
    done <<<"$folders"
    checked=$((checked + 1))
  done < <(jq -r '.[] | select(.file | test("\\.(c|cc|cpp)$")) | .directory, .file, .command' "$commands")
  unset seen
  if [ "$checked" -eq 0 ]; then
    echo "FAIL $build: no C or C++ compile command"
    failures=$((failures + 1))
  else
    echo "checked $build: $checked distinct compile commands"
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "ok: no host include folder in any build's include search"
