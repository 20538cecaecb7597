# Shared by the scripts: installs what the build and its tests need, then configures
# and builds. Source it, then call: need_packages PKG...; build_project WHAT TARGET....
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
# builds' compile commands.
test_packages() {
  need_packages wine64 clang clang-tidy clang-format cppcheck shellcheck strace jq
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
  if $add_i386; then as_root dpkg --add-architecture i386; fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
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

# Configures, then builds only the targets a script runs (none: the whole tree, its
# progress shown, as the tests need). The build's own lines are kept back; its errors
# and warnings go to standard error. A build that has something to do (a new build
# folder, or a file of the project changed since these targets were last built) first
# prints one line that says what it builds: WHAT, as in "Building WHAT ...", and on a
# new build folder how long that takes, FIRST_TIME.
#   build_project WHAT FIRST_TIME [TARGET...]
build_project() {
  local what=$1 first_time=$2
  shift 2
  check_cmake
  local stamp targets
  targets=$(IFS=-; echo "${*:-everything}")
  stamp="$build_dir/built-$targets.stamp"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "Building $what (first time: $first_time) ..."
  elif [ ! -f "$stamp" ] ||
       [ -n "$(find "$project_dir" \( -path "$project_dir/.git" -o -path "$build_dir" -o -path "$project_dir/build-*" \) \
                 -prune -o -type f -newer "$stamp" -print -quit)" ]; then
    echo "Building $what ..."
  fi
  cmake --preset windows-x86 -S "$project_dir" >/dev/null
  if [ $# -eq 0 ]; then
    cmake --build "$build_dir" --parallel "$(nproc)"
  else
    cmake --build "$build_dir" --parallel "$(nproc)" --target "$@" >/dev/null
  fi
  touch "$stamp"
}

# The build's Wine prefixes: null graphics for driving boxes from a program, the normal
# driver for a person at a display.
# shellcheck disable=SC2034  # for the scripts that source this one
wine_prefix_null="$build_dir/wineprefix"
# shellcheck disable=SC2034
wine_prefix_desktop="$build_dir/wineprefix-desktop"
