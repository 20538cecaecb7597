#!/bin/sh
# Brings up a Wine prefix of the build: made once, then its server and services are
# started apart from the caller's pipes, which CTest would otherwise wait on.
# Usage: start.sh PREFIX [null|desktop] [win32|win64]   (PREFIX may be relative)
set -eu
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: start.sh PREFIX [null|desktop] [win32|win64]" >&2
  exit 2
fi
graphics=${2:-null}
arch=${3:-win32}
case $graphics in null | desktop) ;; *) echo "start.sh: graphics '$graphics' is neither null nor desktop" >&2; exit 2 ;; esac
case $arch in win32 | win64) ;; *) echo "start.sh: architecture '$arch' is neither win32 nor win64" >&2; exit 2 ;; esac
. "$(dirname "$0")/env.sh"
wine_env "$1" "$arch"
prefix=$WINEPREFIX
if [ "$arch" = win64 ] && [ ! -x "$wine" ]; then
  echo "start.sh: no 64-bit Wine loader at $wine; install the package wine64" >&2
  exit 1
fi

# A prefix whose making was cut short (Ctrl-C, say) is made anew: Wine cannot finish it.
if [ -f "$prefix/.making" ] && [ ! -f "$prefix/.ready" ]; then
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$prefix"
fi
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$prefix"
  touch "$prefix/.making"
  if ! "$wine" wineboot --init </dev/null >/dev/null 2>&1; then
    echo "start.sh: Wine could not make the prefix $prefix" >&2
    exit 1
  fi
  if [ "$graphics" = null ]; then
    # Message boxes stay real windows that a program can find and answer; nothing draws them.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  fi
  wineserver -w
  touch "$prefix/.ready"
  rm -f "$prefix/.making"
fi

setsid wineserver -p </dev/null >/dev/null 2>&1 || true
if ! setsid "$wine" wineboot </dev/null >/dev/null 2>&1; then
  echo "start.sh: the prefix $prefix did not start" >&2
  exit 1
fi
