#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds its Debian package,
# checking that each holds the programs and their manual pages where a
# system expects them.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $1"
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/zkreset bin/zkcfg share/man/man1/zkreset.1 share/man/man1/zkcfg.1; do
    [ -f "$work/prefix/$file" ] || fail "cmake --install left no $file"
done
[ -x "$work/prefix/bin/zkreset" ] && [ -x "$work/prefix/bin/zkcfg" ] ||
    fail "the installed programs are not executable"

if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "dpkg-deb is not installed: the Debian package is not checked"
    exit 0
fi
(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
package=$(ls "$work"/package/zktools_*_*.deb)
info=$(dpkg-deb --info "$package")
contents=$(dpkg-deb --contents "$package")
for field in "Package: zktools" "Section: games" "Priority: optional" \
    "Description: saved game tools for the ZK upgrade of Thalvenor" "Maintainer: "; do
    grep -qF -- "$field" <<<"$info" || fail "the package's control lacks \"$field\""
done
grep -qE '^  zkreset prepares a saved game' <<<"$info" || fail "no long description"
grep -qE '^ Depends: .*libc6' <<<"$info" || fail "the package does not depend on the C library"
for file in ./usr/bin/zkreset ./usr/bin/zkcfg ./usr/share/man/man1/zkreset.1 \
    ./usr/share/man/man1/zkcfg.1; do
    grep -qE " ${file//./\\.}\$" <<<"$contents" || fail "the package lacks $file"
done
echo "install and Debian package: passed"
