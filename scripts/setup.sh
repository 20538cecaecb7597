# Shared by the scripts: installs what the build and its tests need, configures and
# builds, and starts and stops the build's Wine prefixes. Source it, then lifetime.sh;
# then call: need_packages PKG...; build_project WHAT FIRST_TIME TARGET...;
# start_prefix PREFIX GRAPHICS.
# shellcheck shell=bash

project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$project_dir/build"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installing needs root, or sudo to become it; without either, one line says what to do.
can_install() {
  [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

# The packages of the cross-build, its tests and Wine.
# shellcheck disable=SC2034  # for the scripts that source this one
base_packages=(cmake make g++-mingw-w64-i686-posix googletest wine wine32:i386 icoutils zip)

# What the tests need beyond that: Wine's 64-bit loader for the 64-bit prefix; clang, for
# the second build and, with its fuzzing runtime, the reader's fuzz run; the analyzers
# and the formatter; strace, for read errors from the system itself; jq, to read the
# builds' compile commands; xmllint, to parse the timeline's pictures; Xvfb and xdpyinfo,
# for the scripts' runs on a display, a live one and a dead one.
test_packages() {
  need_packages wine64 clang clang-tidy clang-format cppcheck shellcheck strace jq libxml2-utils xvfb x11-utils
  local major
  major=$(clang -dumpversion | cut -d. -f1)
  if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then need_packages "libclang-rt-$major-dev"; fi
}

need_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local add_i386=false
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=true
  fi
  if ! can_install; then
    local steps="apt-get update && apt-get install ${missing[*]}"
    if $add_i386; then steps="dpkg --add-architecture i386 && $steps"; fi
    echo "Missing packages, and neither root nor sudo to install them; as root, run: $steps" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  if ! { if $add_i386; then as_root dpkg --add-architecture i386; fi &&
         as_root apt-get update -qq &&
         as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; }; then
    echo "$(basename "$0"): installing ${missing[*]} failed (see above)" >&2
    exit 1
  fi
}

# The build's presets need CMake 3.25 (Debian 12, Ubuntu 24.04 and later have it).
check_cmake() {
  local version
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  if [ "$(printf '%s\n' 3.25 "$version" | sort -V | head -n1)" != 3.25 ]; then
    echo "CMake 3.25 or later is needed; this system has $version (Debian 12 and Ubuntu 24.04 have it)." >&2
    exit 1
  fi
}

# Configures (once: the build configures itself again when its CMake files change), then
# builds only the targets a script runs (none: the whole tree). A build that has
# something to do first prints one line that says what it builds, "Building WHAT ...",
# and on a new build folder how long that takes, FIRST_TIME; one with nothing to do
# prints nothing. The build's progress lines are kept back, or with --progress shown
# from that line on; its errors and warnings go to standard error, and a failed build
# ends the script with status 1.
#   build_project [--progress] WHAT FIRST_TIME [TARGET...]
build_project() {
  local progress=false
  if [ "$1" = --progress ]; then progress=true; shift; fi
  local what=$1 first_time=$2
  shift 2
  check_cmake
  build_announced=false build_shows_progress=$progress
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "Building $what (first time: $first_time) ..."
    build_announced=true
  fi
  # A configuration that stopped part-way leaves a cache but no Makefile.
  if [ ! -f "$build_dir/Makefile" ]; then
    $build_announced || { echo "Building $what ..."; build_announced=true; }
    run_group cmake --preset windows-x86 -S "$project_dir" >/dev/null ||
      { echo "$(basename "$0"): the build could not be configured (see above)" >&2; exit 1; }
  fi
  build_what=$what
  local target=()
  if [ $# -gt 0 ]; then target=(--target "$@"); fi
  lines_of build_line cmake --build "$build_dir" --parallel "$(nproc)" "${target[@]}" ||
    { echo "$(basename "$0"): the build failed (see above)" >&2; exit 1; }
}

# One line of the build's progress. Lines that only say a target is up to date, or that
# a nested build or one of its steps that run every time ran, are no work.
build_line() {
  if ! $build_announced; then
    case $1 in
      *"] Built target "* | *"] Performing build step for "* | *"] No install step for "* | \
        *"] Completed '"* | "Consolidate compiler generated dependencies of target "*) return 0 ;;
    esac
    echo "Building $build_what ..."
    build_announced=true
  fi
  if $build_shows_progress; then printf '%s\n' "$1"; fi
}

# The build's Wine prefixes: null graphics for driving boxes from a program, the normal
# driver for a person at a display.
# shellcheck disable=SC2034  # for the scripts that source this one
wine_prefix_null="$build_dir/wineprefix"
# shellcheck disable=SC2034
wine_prefix_desktop="$build_dir/wineprefix-desktop"
# The tests' 64-bit prefix (the build names it too, in CMakeLists.txt).
# shellcheck disable=SC2034
wine_prefix_wow64="$build_dir/wineprefix-wow64"

# start_prefix PREFIX null|desktop [win32|win64]: brings the prefix up (tests/wine/start.sh),
# and stops it when the script ends, however it ends.
start_prefix() {
  on_end stop_prefix "$1"
  run_group "$project_dir/tests/wine/start.sh" "$@" ||
    { echo "$(basename "$0"): the Wine prefix $1 did not start" >&2; exit 1; }
}
stop_prefix() {
  if [ -d "$1" ]; then "$project_dir/tests/wine/stop.sh" "$1"; fi
}
