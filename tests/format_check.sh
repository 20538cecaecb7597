#!/usr/bin/env bash
# Every tracked C++ file is as clang-format, with the project's .clang-format, writes it.
# Usage: format_check.sh SOURCE_DIR
set -euo pipefail
cd "$1"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app tests -name '*.cpp' -o -name '*.h')
[ ${#files[@]} -gt 0 ] || { echo "FAIL no C++ files found"; exit 1; }
unformatted=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'FAIL not formatted (run: clang-format -i FILE): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "ok ${#files[@]} files formatted"
