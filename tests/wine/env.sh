# Sourced by the scripts that use one of the build's Wine prefixes.
# wine_env PREFIX ARCH: sets Wine's environment for the prefix (ARCH win32 or win64; a
# relative PREFIX is taken from the current folder, as Wine takes only absolute ones) and
# $wine, the loader to call.
# shellcheck shell=sh
wine_env() {
  case $1 in
    /*) WINEPREFIX=$1 ;;
    *) WINEPREFIX=$PWD/$1 ;;
  esac
  export WINEPREFIX WINEARCH="$2" WINEDEBUG=-all
  if [ "$2" = win64 ]; then
    # The plain wine wrapper prefers the 32-bit loader, which cannot serve a 64-bit prefix.
    WINELOADER=${WINE64_LOADER:-/usr/lib/wine/wine64}
    export WINELOADER
    # shellcheck disable=SC2034  # for the scripts that source this one
    wine=$WINELOADER
  else
    unset WINELOADER
    # shellcheck disable=SC2034
    wine=wine
  fi
}
