#!/bin/sh
# Runs a Windows program in a Wine prefix, with Wine's environment from env.sh.
# Usage: exec.sh PREFIX win32|win64 PROGRAM [ARGUMENT...]
if [ $# -lt 3 ]; then
  echo "usage: exec.sh PREFIX win32|win64 PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
# shellcheck source=env.sh
. "$(dirname "$0")/env.sh"
wine_env "$1" "$2"
shift 2
exec "$wine" "$@"
