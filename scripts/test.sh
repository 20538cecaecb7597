#!/usr/bin/env bash
# Sets everything up, builds, and runs every test, as many at once as there are
# processors; ends with CTest's summary and status. Arguments go on to CTest (a later
# -j N overrides the default).
set -euo pipefail
# shellcheck source=setup.sh
source "$(dirname "$0")/setup.sh"
need_packages "${base_packages[@]}"
test_packages
build_project "everything: the program, its tests and the clang copy" "about a minute"
cd "$build_dir"
ctest --output-on-failure --timeout 600 --parallel "$(nproc)" "$@"
