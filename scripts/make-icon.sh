#!/usr/bin/env bash
# Rebuilds resources/app.ico from its pixel map resources/app.xpm.
# Needs ImageMagick and icoutils; the result is committed, so a build does not.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert resources/app.xpm -define png:color-type=6 "$work/app.png"
icotool -c -b 4 -o resources/app.ico "$work/app.png"
icotool -l resources/app.ico
