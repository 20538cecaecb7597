#!/usr/bin/env bash
# Fuzzes the reader natively (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# checking it against a simple reference reading on every input.
# Usage: scripts/fuzz.sh [SECONDS]   (default 600; new inputs go to build/fuzz/corpus)
#        scripts/fuzz.sh --built FUZZER SECONDS   (what the tests run: no set-up)
#        scripts/fuzz.sh -h|--help   prints this and ends
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seeds="$here/../tests/fuzz/seeds"
# shellcheck source=arguments.sh
source "$here/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi
built=false
case ${1:-} in
  --built)
    [ $# -eq 3 ] || refuse "--built takes two arguments, FUZZER and SECONDS"
    built=true fuzzer=$2 seconds=$3
    [ -x "$fuzzer" ] || refuse "no fuzzer at '$fuzzer'" ;;
  -*) refuse "unknown option '$1'" ;;
  *)
    [ $# -le 1 ] || refuse "unexpected argument '$2': SECONDS at most"
    seconds=${1:-600} ;;
esac
[[ $seconds =~ ^[1-9][0-9]*$ ]] || refuse "SECONDS must be a whole number from 1 up, not '$seconds'"

if ! $built; then
  source "$here/setup.sh"
  test_packages
  cmake -S "$project_dir/tests/fuzz" -B "$build_dir/fuzz" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir/fuzz" >/dev/null
  fuzzer="$build_dir/fuzz/reader_fuzz"
fi

corpus="$(dirname "$fuzzer")/corpus"
mkdir -p "$corpus"
# Long inputs let numbers run across many blocks; the memory limit catches any growth.
# An input on which the reader disagrees is kept in build/fuzz/ as crash-*.
exec "$fuzzer" "$corpus" "$seeds" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
  -malloc_limit_mb=256 -timeout=20 -print_final_stats=1 -artifact_prefix="$(dirname "$fuzzer")/"
