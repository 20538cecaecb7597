#!/usr/bin/env bash
# shellcheck disable=SC2016  # the patterns hold a literal $, for grep
# Checks the shipped executable itself: what a Windows user downloads.
# Usage: executable_format_test.sh CHECK EXE [ARG]
#   header MINIMUM (e.g. 6.0)   release   imports   icon   texts   count
#   version VERSION (e.g. 1.0.0)   manifest MANIFEST_SOURCE
# The debug file, EXE.debug, lies beside EXE.
set -uo pipefail
check=$1
exe=$2
arg=${3:-}
debug_file="$exe.debug"
objdump=i686-w64-mingw32-objdump
nm=i686-w64-mingw32-nm
strings_tool=i686-w64-mingw32-strings

source "$(dirname "$0")/../checks.sh"
expect_line() {  # text pattern description
  grep -qE -e "$2" <<<"$1" || fail "$3 (no line matching '$2')"
}
# The bytes of a section, as hex.
section_hex() {
  "$objdump" -s -j "$2" "$1" 2>/dev/null |
    awk '/^ [0-9a-f]+ / { line = $0; sub(/^ [0-9a-f]+ /, "", line); line = substr(line, 1, 35); gsub(/ /, "", line); printf "%s", line }'
}
hex() { od -An -v -tx1 | tr -d ' \n'; }
# A resource's bytes, to standard output.
resource() { wrestool -x --raw --type="$1" --name="$2" "$exe"; }

# Every function the executable imports, each checked to exist on Windows Vista (the
# minimum the header states). A new import fails this test until someone has checked it
# and added it here. ADVAPI32 comes with the stack protector, which seeds its canary
# from the system's random numbers. A build that states another minimum fails the header
# check until the list has been reviewed for it and this version changed with it.
reviewed_for_version=6.0
reviewed_imports() {
  cat <<'LIST'
advapi32.dll CryptAcquireContextA
advapi32.dll CryptGenRandom
advapi32.dll CryptReleaseContext
kernel32.dll AddVectoredExceptionHandler
kernel32.dll CloseHandle
kernel32.dll CreateEventA
kernel32.dll CreateSemaphoreA
kernel32.dll CreateThread
kernel32.dll DeleteCriticalSection
kernel32.dll DuplicateHandle
kernel32.dll EnterCriticalSection
kernel32.dll FormatMessageA
kernel32.dll FreeLibrary
kernel32.dll GetCurrentProcess
kernel32.dll GetCurrentProcessId
kernel32.dll GetCurrentThread
kernel32.dll GetCurrentThreadId
kernel32.dll GetHandleInformation
kernel32.dll GetLastError
kernel32.dll GetModuleHandleA
kernel32.dll GetModuleHandleW
kernel32.dll GetProcAddress
kernel32.dll GetProcessAffinityMask
kernel32.dll GetStartupInfoA
kernel32.dll GetSystemTimeAsFileTime
kernel32.dll GetThreadContext
kernel32.dll GetThreadPriority
kernel32.dll GetTickCount64
kernel32.dll InitializeCriticalSection
kernel32.dll IsDBCSLeadByteEx
kernel32.dll IsDebuggerPresent
kernel32.dll LeaveCriticalSection
kernel32.dll LoadLibraryA
kernel32.dll LoadLibraryW
kernel32.dll LocalFree
kernel32.dll MultiByteToWideChar
kernel32.dll OpenProcess
kernel32.dll OutputDebugStringA
kernel32.dll RaiseException
kernel32.dll ReleaseSemaphore
kernel32.dll RemoveVectoredExceptionHandler
kernel32.dll ResetEvent
kernel32.dll ResumeThread
kernel32.dll SetEvent
kernel32.dll SetLastError
kernel32.dll SetProcessAffinityMask
kernel32.dll SetThreadContext
kernel32.dll SetThreadPriority
kernel32.dll SetUnhandledExceptionFilter
kernel32.dll Sleep
kernel32.dll SuspendThread
kernel32.dll TlsAlloc
kernel32.dll TlsGetValue
kernel32.dll TlsSetValue
kernel32.dll TryEnterCriticalSection
kernel32.dll VirtualProtect
kernel32.dll VirtualQuery
kernel32.dll WaitForMultipleObjects
kernel32.dll WaitForSingleObject
kernel32.dll WideCharToMultiByte
msvcrt.dll _amsg_exit
msvcrt.dll _beginthreadex
msvcrt.dll _cexit
msvcrt.dll _close
msvcrt.dll _endthreadex
msvcrt.dll _errno
msvcrt.dll _exit
msvcrt.dll _fdopen
msvcrt.dll _fileno
msvcrt.dll _fstat64
msvcrt.dll _initterm
msvcrt.dll _iob
msvcrt.dll _lseeki64
msvcrt.dll _onexit
msvcrt.dll _open
msvcrt.dll _read
msvcrt.dll _setjmp3
msvcrt.dll _strdup
msvcrt.dll _ultoa
msvcrt.dll _wfopen
msvcrt.dll _write
msvcrt.dll __getmainargs
msvcrt.dll __initenv
msvcrt.dll __mb_cur_max
msvcrt.dll __p__acmdln
msvcrt.dll __p__commode
msvcrt.dll __p__fmode
msvcrt.dll __set_app_type
msvcrt.dll __setusermatherr
msvcrt.dll abort
msvcrt.dll atoi
msvcrt.dll calloc
msvcrt.dll exit
msvcrt.dll fclose
msvcrt.dll fflush
msvcrt.dll fopen
msvcrt.dll fprintf
msvcrt.dll fputc
msvcrt.dll fputs
msvcrt.dll free
msvcrt.dll fwrite
msvcrt.dll iswctype
msvcrt.dll localeconv
msvcrt.dll longjmp
msvcrt.dll malloc
msvcrt.dll memchr
msvcrt.dll memcmp
msvcrt.dll memcpy
msvcrt.dll memmove
msvcrt.dll memset
msvcrt.dll printf
msvcrt.dll realloc
msvcrt.dll setlocale
msvcrt.dll setvbuf
msvcrt.dll signal
msvcrt.dll strchr
msvcrt.dll strcmp
msvcrt.dll strcoll
msvcrt.dll strerror
msvcrt.dll strftime
msvcrt.dll strlen
msvcrt.dll strncmp
msvcrt.dll strxfrm
msvcrt.dll towlower
msvcrt.dll towupper
msvcrt.dll vfprintf
msvcrt.dll wcscoll
msvcrt.dll wcsftime
msvcrt.dll wcslen
msvcrt.dll wcsxfrm
user32.dll MessageBoxA
LIST
}

case $check in
header)
  headers=$("$objdump" -p "$exe")
  major=${arg%%.*}
  minor=${arg#*.}
  expect_line "$("$objdump" -f "$exe")" "file format pei-i386" "a PE32 image"
  expect_line "$("$objdump" -f "$exe")" "^architecture: i386," "for i386"
  expect_line "$headers" "^Magic[[:space:]]+010b" "PE32 optional header"
  expect_line "$headers" "^Subsystem[[:space:]]+00000002" "graphical subsystem"
  expect_line "$headers" "^SizeOfStackReserve[[:space:]]+02000000$" "32 MiB stack reserved"
  expect_line "$headers" "^SizeOfStackCommit[[:space:]]+00001000$" "4 KiB stack committed"
  expect_line "$headers" "^SizeOfHeapReserve[[:space:]]+00100000$" "1 MiB heap reserved"
  expect_line "$headers" "^SizeOfHeapCommit[[:space:]]+00001000$" "4 KiB heap committed"
  [ "$arg" = "$reviewed_for_version" ] ||
    fail "the build states Windows $arg as its minimum, but the imports were reviewed for $reviewed_for_version"
  for field in OSystem Subsystem; do
    expect_line "$headers" "^Major${field}Version[[:space:]]+$major$" "$field version $arg: major $major"
    expect_line "$headers" "^Minor${field}Version[[:space:]]+$minor$" "$field version $arg: minor $minor"
  done
  # Reproducible: no time stamp of the link.
  expect_line "$headers" "^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$" "no time stamp"
  flags=$(awk '/^DllCharacteristics/ {print $2}' <<<"$headers")
  (( (16#$flags & 0x40) != 0 )) || fail "address-space randomisation is off (DllCharacteristics $flags)"
  (( (16#$flags & 0x100) != 0 )) || fail "no-execute compatibility is off (DllCharacteristics $flags)"
  ;;
release)
  sections=$("$objdump" -h "$exe" | awk '/^ +[0-9]+ / {print $2}')
  if grep -q '^\.debug' <<<"$sections"; then fail "debug sections in the shipped file: $(grep '^\.debug' <<<"$sections" | tr '\n' ' ')"; fi
  expect_line "$("$objdump" -t "$exe")" "^no symbols$" "no symbol table"
  [ -f "$debug_file" ] || fail "no debug file beside it ($debug_file)"
  # The link: the debug file's name, zero-padded to four bytes, then the file's CRC-32.
  link=$(section_hex "$exe" .gnu_debuglink)
  [ -n "$link" ] || fail "no debug link"
  # shellcheck disable=SC2001  # every pair of hex digits, which no expansion can take
  name=$(printf '%b' "$(sed 's/../\\x&/g' <<<"${link:0:${#link}-8}")" | tr -d '\0')
  [ "$name" = "$(basename "$debug_file")" ] || fail "the debug link names '$name', not $(basename "$debug_file")"
  # gzip's trailer holds the same CRC-32, little-endian, as the link.
  crc=$(gzip -c "$debug_file" | tail -c 8 | head -c 4 | hex)
  [ "${link: -8}" = "$crc" ] || fail "the debug link's checksum ${link: -8} is not the debug file's ($crc)"
  debug_sections=$("$objdump" -h "$debug_file" | awk '/^ +[0-9]+ / {print $2}')
  grep -q '^\.debug_info$' <<<"$debug_sections" || fail "the debug file holds no debug information"
  symbols=$("$nm" "$debug_file")
  expect_line "$symbols" " T __Z13SumFileThreadPv@4$" "the debug file names the program's own functions"
  # Hardening: the stack protector is linked in.
  expect_line "$symbols" " T ___stack_chk_fail$" "the stack protector is linked in"
  ;;
imports)
  for dll in $("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
    case $dll in
    advapi32.dll | kernel32.dll | msvcrt.dll | user32.dll) ;;
    *) fail "imports $dll, which is not one of the system's own DLLs" ;;
    esac
  done
  imported=$("$objdump" -p "$exe" |
    awk '/DLL Name:/ {dll = tolower($3); next} dll && /^\t[0-9a-f]+\t/ {print dll, $3} /^$/ {dll = ""}' |
    LC_ALL=C sort)
  unreviewed=$(LC_ALL=C comm -23 <(echo "$imported") <(reviewed_imports | LC_ALL=C sort))
  [ -z "$unreviewed" ] || fail "imports not checked against the minimum Windows: $(tr '\n' ',' <<<"$unreviewed")"
  [ -n "$imported" ] || fail "no imports read"
  ;;
icon)
  resources=$(wrestool -l "$exe")
  [ "$(grep -c 'type=group_icon' <<<"$resources")" -eq 1 ] || fail "not exactly one icon group: $resources"
  [ "$(grep -c 'type=icon ' <<<"$resources")" -eq 1 ] || fail "not exactly one icon image: $resources"
  expect_line "$resources" "--type=14 --name=500 " "icon group 500"
  expect_line "$resources" "--type=3 --name=1 " "icon 1"
  ico=$(mktemp)
  wrestool -x --type=14 --name=500 "$exe" -o "$ico"
  images=$(icotool -l "$ico")
  rm -f "$ico"
  [ "$images" = "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16" ] ||
    fail "icon is not one 32x32 image in 16 colours: $images"
  ;;
version)
  # VS_FIXEDFILEINFO: its signature, structure version 1.0, then the file version and
  # the product version, each two 32-bit words (major, minor; patch, build) whose 16-bit
  # halves lie low half first. Each is read on its own: a version whose numbers are all
  # alike (1.0.0) cannot show which field a number went to, so the release test reads a
  # build of 9.8.7 with this check as well.
  info=$(resource 16 1 | hex)
  fixed=${info#*bd04effe00000100}
  half() { echo $(( 16#${fixed:$1+2:2}${fixed:$1:2} )); }  # at hex offset $1
  version_at() { echo "$(half $(( $1 + 4 ))).$(half "$1").$(half $(( $1 + 12 ))).$(half $(( $1 + 8 )))"; }
  if [ "$fixed" = "$info" ] || [ ${#fixed} -lt 32 ]; then
    fail "no fixed file information (signature and structure version 1.0)"
  else
    for field in file:0 product:16; do
      found=$(version_at "${field#*:}")
      [ "$found" = "$arg.0" ] || fail "the fixed ${field%:*} version is $found, not $arg.0"
    done
  fi
  # The strings, in UTF-16: each key, then its value.
  strings=$(resource 16 1 | "$strings_tool" -el)
  expect_key() {
    local value
    value=$(awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' <<<"$strings")
    [ "$value" = "$2" ] || fail "version string $1 is '$value', not '$2'"
  }
  expect_line "$strings" "^041604E4$" "strings in Portuguese (Brazil), code page 1252"
  expect_key ProductName "Aplicativo thread"
  expect_key FileDescription "Aplicativo thread"
  expect_key OriginalFilename "$(basename "$exe")"
  expect_key FileVersion "$arg"
  expect_key ProductVersion "$arg"
  resource 16 1 | iconv -f UTF-16LE -t UTF-8 -c | LC_ALL=C grep -qa "the Aplicativo thread authors\. Licença MIT\." ||
    fail "LegalCopyright does not name the holder and the licence"
  resource 16 1 | LC_ALL=C grep -qaP 'T\x00r\x00a\x00n\x00s\x00l\x00a\x00t\x00i\x00o\x00n\x00\x00\x00(\x00\x00)?\x16\x04\xe4\x04' ||
    fail "Translation is not 0x0416, 1252"
  ;;
manifest)
  resources=$(wrestool -l "$exe")
  expect_line "$resources" "^--type=24 --name=1 " "an application manifest (type 24, id 1)"
  manifest=$(resource 24 1)
  [ "$manifest" = "$(cat "$arg")" ] || fail "the manifest in the file is not $arg"
  expect_line "$manifest" '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "runs as the invoker, no file virtualisation"
  expect_line "$manifest" '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' "DPI-aware"
  expect_line "$manifest" 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "common controls 6"
  for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
            4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
            8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    expect_line "$manifest" "<supportedOS Id=\"\\{$os\\}\"/>" "supported OS $os"
  done
  ;;
texts)
  # Each text in code page 1252 with its terminating zero (none is the tail of another).
  texts=(
    'Teste' 'Aplicativo thread' 'Vamos criar o thread!' 'Falha em criar o thread!'
    'J\xE1 esperamos bastante\.\.\.' 'C:\\teste\.txt'
    'Thread' 'Imposs\xEDvel abrir o arquivo' 'A soma \xE9: %f'
    'O arquivo cont\xE9m um valor inv\xE1lido na linha %llu'
    'N\xE3o foi poss\xEDvel ler o arquivo at\xE9 o fim'
  )
  for t in "${texts[@]}"; do
    LC_ALL=C grep -q -a -P "$t\x00" "$exe" || fail "text not found as cp1252 bytes: $t"
  done
  ;;
count)
  # The count's loop in the shipped bytes, found through the debug file's symbol: a
  # comparison with 420,400,699, continuing while below or equal.
  start=$("$nm" "$debug_file" | awk '$3 == "__Z8BusyWaitv" {print $1}')
  [ -n "$start" ] || fail "BusyWait not found in the debug file"
  body=$("$objdump" -d --no-show-raw-insn --start-address="0x${start:-0}" "$exe" |
    awk '/^ +[0-9a-f]+:/ {print} /ret/ {exit}')
  [ -n "$body" ] || fail "no code at BusyWait's address"
  # Either "at most 420,400,699" or, as clang writes it, "below 420,400,700".
  if grep -qE 'cmp[[:space:]]+\$0x190ece3b,' <<<"$body"; then
    expect_line "$body" 'jbe[[:space:]]' "goes on while the counter is at most 420,400,699 (unsigned)"
  else
    expect_line "$body" 'cmp[[:space:]]+\$0x190ece3c,' "compares the counter with 420,400,699 or 420,400,700"
    expect_line "$body" 'jb[[:space:]]' "goes on while the counter is below 420,400,700 (unsigned)"
  fi
  # A store of the new value, or an increment in memory.
  expect_line "$body" '(mov[[:space:]]+%e[a-d]x,(0x[0-9a-f]+)?\(%esp\)|(add|inc)l[[:space:]]+(\$0x1,)?(0x[0-9a-f]+)?\(%esp\))' "stores every increment"
  ;;
*)
  fail "unknown check $check"
  ;;
esac

finish "$check"
