#!/usr/bin/env bash
# Makes the download as the package step does, into a folder of its own, unpacks it and
# checks what a Windows user finds in it.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION MINIMUM_WINDOWS
set -uo pipefail
build_dir=$1
source_dir=$2
version=$3
minimum_windows=$4
source "$(dirname "$0")/checks.sh"
own_folder package

name="aplicativo-thread-$version-win32"
out=$(cpack --config "$build_dir/CPackConfig.cmake" -B "$work" 2>&1) || fail "cpack failed: $out"
zip="$work/$name.zip"
[ -f "$zip" ] || { fail "no $name.zip made"; exit 1; }
printed=$(sed -n 's/.*SHA-256 \([0-9a-f]\{64\}\) .*/\1/p' <<<"$out")
[ "$printed" = "$(sha256sum "$zip" | cut -d' ' -f1)" ] || fail "the package step does not print the ZIP's SHA-256"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "the ZIP does not unpack"
files=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LEIA-ME.txt ./$name/LICENSE.txt ./$name/aplicativo-thread.exe ./$name/teste.txt "
[ "$files" = "$expected" ] || fail "the ZIP holds $files, not $expected"
dir="$work/unpacked/$name"

cmp -s "$dir/aplicativo-thread.exe" "$build_dir/aplicativo-thread.exe" ||
  fail "the executable in the ZIP is not the one that was built"

# Text files for Notepad: every line ends in CR LF.
crlf_only() {
  local lf cr
  lf=$(tr -cd '\n' <"$1" | wc -c)
  cr=$(LC_ALL=C grep -ac $'\r$' "$1")
  [ "$lf" -gt 0 ] && [ "$lf" -eq "$cr" ]
}
same_text() { cmp -s <(tr -d '\r' <"$1") "$2"; }
for text in LEIA-ME.txt teste.txt LICENSE.txt; do
  crlf_only "$dir/$text" || fail "$text has line ends other than CR LF"
done
same_text "$dir/teste.txt" "$source_dir/examples/teste.txt" || fail "teste.txt is not the example data file"
same_text "$dir/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not the licence"

readme="$dir/LEIA-ME.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' \n')" = efbbbf ] || fail "LEIA-ME.txt does not begin with a UTF-8 byte-order mark"
iconv -f UTF-8 -t UTF-16LE "$readme" >/dev/null 2>&1 || fail "LEIA-ME.txt is not UTF-8"
# It explains every message the program can show, and what the program needs.
for phrase in "Aplicativo thread" "Vamos criar o thread!" "Falha em criar o thread!" \
              "Já esperamos bastante..." "A soma é:" "Impossível abrir o arquivo" \
              "O arquivo contém um valor inválido na linha" "Não foi possível ler o arquivo até o fim" \
              'C:\teste.txt' \
              "$minimum_windows" "SSE2" "$version"; do
  grep -qF -e "$phrase" "$readme" || fail "LEIA-ME.txt does not mention '$phrase'"
done

finish "package ($name.zip)"
