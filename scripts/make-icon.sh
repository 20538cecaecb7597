#!/usr/bin/env bash
# Rebuilds resources/app.ico from its pixel map resources/app.xpm.
# Needs ImageMagick and icoutils; the result is committed, so a build does not.
#   scripts/make-icon.sh             rebuilds it
#   scripts/make-icon.sh -h|--help   prints this and ends
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# shellcheck source=arguments.sh
source "$(dirname "$0")/arguments.sh"
if wants_help "$@"; then header_usage; exit 0; fi
case ${1:-} in -*) refuse "unknown option '$1'" ;; esac
[ $# -eq 0 ] || refuse "unexpected argument '$1': the script takes none"
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert resources/app.xpm -define png:color-type=6 "$work/app.png"
icotool -c -b 4 -o resources/app.ico "$work/app.png"
icotool -l resources/app.ico
