#!/bin/sh
# Stops the server (and with it every program and service) of a Wine prefix of the
# build, and fails when something of it still runs afterwards.
# Usage: stop.sh PREFIX   (PREFIX may be relative)
if [ $# -ne 1 ]; then
  echo "usage: stop.sh PREFIX" >&2
  exit 2
fi
. "$(dirname "$0")/env.sh"
wine_env "$1" win32
if [ ! -d "$WINEPREFIX" ]; then
  echo "stop.sh: no Wine prefix at $WINEPREFIX" >&2
  exit 1
fi
# Its status says only whether a server was running.
wineserver -k </dev/null >/dev/null 2>&1
if ! timeout 30 wineserver -w </dev/null >/dev/null 2>&1; then
  echo "stop.sh: the Wine server of $WINEPREFIX did not stop within 30 seconds" >&2
  exit 1
fi
