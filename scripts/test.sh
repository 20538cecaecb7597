#!/usr/bin/env bash
# Sets everything up, builds, and runs every test; ends with CTest's summary and status.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
need_packages "${base_packages[@]}"
test_packages
build_project
cd "$build_dir"
ctest --output-on-failure --timeout 600 "$@"
