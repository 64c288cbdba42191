#!/usr/bin/env bash
# Each program given is hardened as Debian's hardening=+all hardens: its
# relocations read-only (GNU_RELRO) and bound at start (BIND_NOW), and it
# calls the stack protector's or the checked functions of the C library.
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

command -v readelf >/dev/null 2>&1 || cannot_check "readelf (binutils) is not installed"
for program in "$@"; do
    name=$(basename "$program")
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
    readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$name binds lazily"
    readelf --dyn-syms -W "$program" | grep -Eq ' (__stack_chk_fail|__[a-z_]+_chk)(@|$)' ||
        fail "$name calls neither the stack protector nor a checked function"
done
echo "hardened: $*"
