#!/usr/bin/env bash
# Builds the program from copies of the sources in folders of its own, as anyone else
# would, and checks what the build promises about the file it ships.
# Usage: release_build_test.sh CHECK SOURCE_DIR SHIPPED_EXE
#   reproducible             two clean builds in two differently named folders, seconds
#                            apart, give the same bytes, and those of the shipped file;
#                            so do two builds of one copy into build folders outside it,
#                            in differently named places
#   follows_resource_inputs  a changed icon, manifest or version text reaches the
#                            executable on the next build, and so does a new project
#                            version
set -euo pipefail
check=$1
source_dir=$2
shipped=$3
source "$(dirname "$0")/../checks.sh"
own_folder release-build

copy_sources() {  # into the folder $1
  mkdir -p "$1"
  tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$1" -xf -
}
build() {  # the copy in $1, which leaves $1/build/aplicativo-thread.exe
  cmake --preset windows-x86 -S "$1" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$1/build" --target aplicativo-thread --parallel "$(nproc)" >/dev/null
}
build_outside() {  # the copy in $1 into the build folder $2, wherever that is
  cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$2" --target aplicativo-thread --parallel "$(nproc)" >/dev/null
}
resource() { wrestool -x --raw --type="$2" --name="$3" "$1"; }

case $check in
reproducible)
  first="$work/a"
  second="$work/a-folder-with-a-longer-name/b"
  copy_sources "$first"
  copy_sources "$second"
  build "$first"
  sleep 2  # a time stamp, if any were left, would differ
  build "$second"
  for file in aplicativo-thread.exe aplicativo-thread.exe.debug; do
    cmp "$first/build/$file" "$second/build/$file" || fail "$file differs between two builds"
  done
  cmp "$first/build/aplicativo-thread.exe" "$shipped" ||
    fail "the shipped executable differs from a clean build of the same sources"
  # Build folders outside the sources, named and placed differently: nothing of their
  # paths may reach the executable, its debug file or the debug link's checksum.
  outside_one="$work/out"
  outside_two="$work/elsewhere/with-another-name"
  build_outside "$first" "$outside_one"
  build_outside "$first" "$outside_two"
  for file in aplicativo-thread.exe aplicativo-thread.exe.debug; do
    cmp "$outside_one/$file" "$outside_two/$file" || fail "$file differs between two build folders outside the sources"
  done
  sha256sum "$first/build/aplicativo-thread.exe" | sed "s|$work/||"
  ;;
follows_resource_inputs)
  copy="$work/copy"
  copy_sources "$copy"
  build "$copy"
  exe="$copy/build/aplicativo-thread.exe"

  # One pixel of the icon's image changed (the image data begins after the 22-byte
  # directory; its size is in the directory entry).
  icon="$copy/resources/app.ico"
  printf '\x77' | dd of="$icon" bs=1 seek=200 conv=notrunc status=none
  size=$(od -An -tu4 -j14 -N4 "$icon" | tr -d ' ')
  build "$copy"
  cmp <(resource "$exe" 3 1) <(tail -c +23 "$icon" | head -c "$size") >/dev/null ||
    fail "a changed icon did not reach the executable"

  manifest="$copy/resources/app.manifest"
  sed -i 's|</assembly>|<!-- changed --></assembly>|' "$manifest"
  build "$copy"
  [ "$(resource "$exe" 24 1)" = "$(cat "$manifest")" ] || fail "a changed manifest did not reach the executable"

  sed -i 's|"@PROJECT_VERSION@"|"@PROJECT_VERSION@-changed"|' "$copy/resources/version.h.in"
  build "$copy"
  resource "$exe" 16 1 | i686-w64-mingw32-strings -el | grep -qx -- "[0-9.]*-changed" ||
    fail "a changed version text did not reach the executable"

  # The version is set once, in project(): a new one, of three different numbers, reaches
  # every field of the resource that holds it, the file's and the product's, in numbers
  # and in text, each number in its own place.
  cp "$source_dir/resources/version.h.in" "$copy/resources/version.h.in"
  sed -i 's|^project(\(.*\) VERSION [0-9.]*|project(\1 VERSION 9.8.7|' "$copy/CMakeLists.txt"
  grep -q 'VERSION 9\.8\.7' "$copy/CMakeLists.txt" || fail "the copy's project version could not be changed"
  build "$copy"
  "$(dirname "$0")/executable_format_test.sh" version "$exe" 9.8.7 ||
    fail "a new project version, 9.8.7, did not reach every version field"
  ;;
*)
  fail "unknown check $check"
  ;;
esac

finish "$check"
