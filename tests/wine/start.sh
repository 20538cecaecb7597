#!/bin/sh
# Brings up a Wine prefix of the build: made once, then its server and services are
# started apart from the caller's pipes, which CTest would otherwise wait on.
# Usage: start.sh PREFIX [null|desktop] [win32|win64]
set -eu
prefix=$1
graphics=${2:-null}
arch=${3:-win32}
. "$(dirname "$0")/env.sh"
wine_env "$prefix" "$arch"
if [ "$arch" = win64 ] && [ ! -x "$wine" ]; then
  echo "start.sh: no 64-bit Wine loader at $wine; install the package wine64" >&2
  exit 1
fi

if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$prefix"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  if [ "$graphics" = null ]; then
    # Message boxes stay real windows that a program can find and answer; nothing draws them.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  fi
  wineserver -w
  touch "$prefix/.ready"
fi

setsid wineserver -p </dev/null >/dev/null 2>&1 || true
setsid "$wine" wineboot </dev/null >/dev/null 2>&1
