#!/usr/bin/env bash
# Each program given is hardened as Debian's hardening=+all hardens: its
# relocations read-only (GNU_RELRO) and bound at start (BIND_NOW), it calls
# the stack protector, and where the first word is "fortified" the checked
# functions of the C library too. A static program (the Linux archives'),
# stripped, shows no symbol, and the C library linked into it calls both
# itself: there the objects of BUILD_DIR, the project's own, must call them.
# Usage: check_hardening.sh fortified|unfortified PROGRAM...
#        check_hardening.sh static BUILD_DIR PROGRAM...
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

usage="usage: check_hardening.sh fortified|unfortified|static [BUILD_DIR] PROGRAM..."
objects=()
case ${1:-} in
fortified) fortified=true ;;
unfortified) fortified=false ;;
static)
    fortified=true
    [ -d "${2:-}" ] || fail "$usage"
    mapfile -t objects < <(find "$2" -name '*.o')
    [ "${#objects[@]}" -gt 0 ] || fail "$2 holds no object files"
    shift
    ;;
*) fail "$usage" ;;
esac
shift
[ "$#" -gt 0 ] || fail "$usage"
command -v readelf >/dev/null 2>&1 || cannot_check "readelf (binutils) is not installed"
# Each listing is read whole before it is searched, and searched from a
# here-string: grep -q that stops at the first match would break a pipe,
# which pipefail counts.
# The symbols that a listing calls: the stack protector, and whether any of
# the C library's checked functions (the protector's own symbol ends in _chk
# too). Usage: calls_checks NAME LISTING
calls_checks() {
    grep -Eq ' __stack_chk_fail(@|$)' <<<"$2" || fail "$1 has no stack protector"
    if [ "$fortified" = true ]; then
        others=$(grep -Ev ' __stack_chk_fail(@|$)' <<<"$2" || true)
        grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$others" ||
            fail "$1 calls none of the C library's checked functions"
    fi
}
for program in "$@"; do
    name=$(basename "$program")
    headers=$(readelf -hlW "$program")
    grep -q GNU_RELRO <<<"$headers" || fail "$name has no read-only relocations"
    # A static program that is no PIE has nothing to bind.
    if [ "${#objects[@]}" -eq 0 ] || grep -qE 'Type: +DYN' <<<"$headers"; then
        dynamic=$(readelf -dW "$program")
        grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$name binds lazily"
    fi
    if [ "${#objects[@]}" -eq 0 ]; then
        calls_checks "$name" "$(readelf --dyn-syms -W "$program")"
    fi
done
if [ "${#objects[@]}" -gt 0 ]; then
    calls_checks "the objects of the build" "$(readelf -sW "${objects[@]}" | grep ' UND ')"
fi
passed "hardened$([ "$fortified" = true ] && echo ", fortified"): $*"
