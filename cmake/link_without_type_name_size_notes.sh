#!/usr/bin/env bash
# Runs a link of the clang build (the command in its arguments) and keeps back one kind
# of GNU ld note, which is harmless: "duplicate section `.rdata$_ZTS...' has different
# size". Those sections hold the type-name strings of the C++ runtime's own classes
# (std::exception and the like), which both clang's objects and GCC's libstdc++.a carry;
# the text is the same, but GCC pads the section to 4 bytes and clang does not, and ld
# keeps the first copy. No option of ld turns that note off. Everything else the linker
# says, and its status, passes through.
set -uo pipefail
{ "$@" 2>&1 1>&3 3>&- |
    grep -Ev "^.*: duplicate section \`\.rdata\\\$_ZTS[^']*' has different size\$" >&2
} 3>&1
exit "${PIPESTATUS[0]}"
