#!/usr/bin/env bash
# Every tracked C++ file is as clang-format, with the project's .clang-format, writes it.
# A configuration that does not parse, or a file the tool cannot read, is an error of its
# own, shown as the tool says it, not a file "not formatted".
# Usage: format_check.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app tests -name '*.cpp' -o -name '*.h')
[ ${#files[@]} -gt 0 ] || { echo "FAIL no C++ files found"; exit 1; }
[ -f .clang-format ] || { echo "FAIL no .clang-format in $PWD"; exit 1; }
if ! errors=$(clang-format --style=file --dump-config "${files[0]}" 2>&1 >/dev/null) || [ -n "$errors" ]; then
  printf 'FAIL clang-format cannot use .clang-format:\n%s\n' "$errors"
  exit 1
fi
formatted=$(mktemp)
trap 'rm -f "$formatted"' EXIT
unformatted=()
status=0
for f in "${files[@]}"; do
  if ! errors=$(clang-format --style=file "$f" 2>&1 >"$formatted") || [ -n "$errors" ]; then
    printf 'FAIL clang-format on %s:\n%s\n' "$f" "$errors"
    status=1
  elif ! cmp -s "$formatted" "$f"; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'FAIL not formatted (run: clang-format -i FILE): %s\n' "${unformatted[@]}"
  status=1
fi
[ "$status" -ne 0 ] || echo "ok ${#files[@]} files formatted"
exit "$status"
