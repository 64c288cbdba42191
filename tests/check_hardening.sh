#!/usr/bin/env bash
# Each program given is hardened as Debian's hardening=+all hardens: its
# relocations read-only (GNU_RELRO) and bound at start (BIND_NOW), it calls
# the stack protector, and where the first word is "fortified" the checked
# functions of the C library too.
# Usage: check_hardening.sh fortified|unfortified PROGRAM...
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

usage="usage: check_hardening.sh fortified|unfortified PROGRAM..."
case ${1:-} in
fortified) fortified=true ;;
unfortified) fortified=false ;;
*) fail "$usage" ;;
esac
shift
[ "$#" -gt 0 ] || fail "$usage"
command -v readelf >/dev/null 2>&1 || cannot_check "readelf (binutils) is not installed"
# Each listing is read whole before it is searched, and searched from a
# here-string: grep -q that stops at the first match would break a pipe,
# which pipefail counts.
for program in "$@"; do
    name=$(basename "$program")
    headers=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q GNU_RELRO <<<"$headers" || fail "$name has no read-only relocations"
    grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$name binds lazily"
    grep -Eq ' __stack_chk_fail(@|$)' <<<"$symbols" || fail "$name has no stack protector"
    if [ "$fortified" = true ]; then
        # The stack protector's own symbol ends in _chk too.
        others=$(grep -Ev ' __stack_chk_fail(@|$)' <<<"$symbols" || true)
        grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$others" ||
            fail "$name calls none of the C library's checked functions"
    fi
done
echo "hardened$([ "$fortified" = true ] && echo ", fortified"): $*"
