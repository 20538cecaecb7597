#!/usr/bin/env bash
# Makes the download as the package step does, into a folder of its own, unpacks it and
# checks what a Windows user finds in it.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION MINIMUM_WINDOWS WINE_EXEC HARNESS PREFIX
#   (WINE_EXEC, HARNESS and PREFIX run the real program on the packaged example file.)
set -uo pipefail
build_dir=$1
source_dir=$2
version=$3
minimum_windows=$4
wine_exec=$5
harness=$6
prefix=$7
source "$(dirname "$0")/../checks.sh"
own_folder package

name="aplicativo-thread-$version-win32"
out=$(cpack --config "$build_dir/CPackConfig.cmake" -B "$work" 2>&1) || fail "cpack failed: $out"
zip="$work/$name.zip"
[ -f "$zip" ] || { fail "no $name.zip made"; exit 1; }
# The printed checksum is a line that sha256sum -c takes, in the ZIP's folder.
line=$(grep -E "^[0-9a-f]{64}  $name\.zip\$" <<<"$out")
[ -n "$line" ] || fail "the package step prints no line '<SHA-256>  $name.zip'"
[ -z "$line" ] || (cd "$work" && sha256sum --quiet -c <<<"$line") || fail "the printed SHA-256 is not the ZIP's"

# Made again a little later, the ZIP has the same bytes: the checksum can be checked
# against a rebuild.
sleep 2
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/again" >/dev/null 2>&1 || fail "cpack failed the second time"
cmp -s "$zip" "$work/again/$name.zip" || fail "two package builds give different ZIPs"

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
# It explains every message the program can show, and what the program needs, and names
# the folder that the ZIP holds.
for phrase in "Aplicativo thread" "Vamos criar o thread!" "Falha em criar o thread!" \
              "Já esperamos bastante..." "A soma é:" "Impossível abrir o arquivo" \
              "O arquivo contém um valor inválido na linha" "Não foi possível ler o arquivo até o fim" \
              'C:\teste.txt' \
              "$minimum_windows" "SSE2" "$version" "$name"; do
  grep -qF -e "$phrase" "$readme" || fail "LEIA-ME.txt does not mention '$phrase'"
done

# The packaged program, headless, with a data file in C:\ under a name (teste.txt unless
# given): the worker's box text.
shown_for() {
  local placed="$prefix/drive_c/${2:-teste.txt}"
  rm -f "$prefix/drive_c/teste.txt"
  cp "$1" "$placed"
  "$wine_exec" "$harness" show "$dir/aplicativo-thread.exe" </dev/null 2>&1 | tr -d '\r' | sed -n 's/^Thread: //p'
  rm -f "$placed" "$prefix/drive_c/teste.txt"
}
readme_text=$(tr -d '\r' <"$readme")

# The packaged example gives, in the real program, exactly the sum the LEIA-ME promises.
promised=$(grep -o 'mostrará "A soma é: [^"]*"' <<<"$readme_text" | sed 's/mostrará "\(.*\)"/\1/')
[ -n "$promised" ] || fail "LEIA-ME.txt promises no sum for teste.txt"
shown=$(shown_for "$dir/teste.txt")
if [ -n "$promised" ] && [ "$shown" != "$promised" ]; then
  fail "the packaged teste.txt shows '$shown' in the program, the LEIA-ME promises '$promised'"
fi

# The results the LEIA-ME explains, with its examples (- for none), are what the program
# shows: example | the data file's name in C:\ | its bytes (printf %b) | the text shown.
rows=$(cat <<'ROWS'
3E38 3E38|teste.txt|3E38 3E38\n|A soma é: inf
-3E38 -3E38|teste.txt|-3E38 -3E38\n|A soma é: -inf
1E39 -1E39|teste.txt|1E39 -1E39\n|A soma é: nan
16777216 e 1|teste.txt|16777216\n1\n|A soma é: 16777216.000000
abc na terceira|teste.txt|1\r\n2\r\nabc\r\n|O arquivo contém um valor inválido na linha 3
abc na terceira|teste.txt|1\n2\nabc\n|O arquivo contém um valor inválido na linha 3
abc na terceira|teste.txt|1\r2\rabc\r|O arquivo contém um valor inválido na linha 3
-|teste.txt|\xff\xfe1\x00 \x002\x00\r\x00\n\x00|O arquivo contém um valor inválido na linha 1
-|teste.txt|\xfe\xff\x001\x00 \x002\x00\r\x00\n|O arquivo contém um valor inválido na linha 1
teste.txt.txt|teste.txt.txt|1 2 3\n|Impossível abrir o arquivo
ROWS
)
# An example stands beside its result: in one sentence with it, or after it and before
# the next result of another text.
flat=$(tr '\n' ' ' <<<"$readme_text" | tr -s ' ')
beside() {  # EXAMPLE TEXT
  local before=${flat%%"$1"*} after=${flat#*"$1"} section other
  local sentence="${before##*. }$1${after%%. *}"
  [[ $sentence == *"\"$2\""* ]] && return 0
  section=${flat#*"\"$2\""}
  while IFS='|' read -r _ _ _ other; do
    [ "$other" = "$2" ] || section=${section%%"\"$other\""*}
  done <<<"$rows"
  [[ $section == *"$1"* ]]
}
while IFS='|' read -r example file data text; do
  [ "$example" = - ] || beside "$example" "$text" ||
    fail "LEIA-ME.txt does not give the example '$example' beside \"$text\""
  grep -qF -e "\"$text\"" <<<"$readme_text" || fail "LEIA-ME.txt does not explain \"$text\""
  printf '%b' "$data" >"$work/example.txt"
  shown=$(shown_for "$work/example.txt" "$file")
  what="the bytes $data in $file"; [ "$example" = - ] || what="'$example' ($what)"
  [ "$shown" = "$text" ] || fail "the LEIA-ME says \"$text\" for $what; the program shows '$shown'"
done <<<"$rows"

finish "package ($name.zip)"
