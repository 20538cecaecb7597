#!/bin/sh
# Stops the server (and with it the services) of a Wine prefix of the build.
# Usage: stop.sh PREFIX
WINEPREFIX="$1" wineserver -k </dev/null >/dev/null 2>&1
exit 0
