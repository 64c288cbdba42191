#!/usr/bin/env bash
# Installs a build into a prefix of a user's own and checks that the programs
# and their manual pages are where PATH and man find them; then builds the
# Debian package from the sources with Debian's own tools, with its tests and
# without them, and checks what it holds and that lintian finds nothing to
# warn about.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $1"
    exit 1
}

# man finds a page for the program through PATH, as man-db does for
# ~/.local/bin; prints the page's path.
find_page() {
    env -u MANPATH PATH="$1:/usr/bin:/bin" man -w "$2"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zkreset bin/zkcfg share/man/man6/zkreset.6 share/man/man6/zkcfg.6 \
    share/doc/zktools/README.md; do
    [ -f "$prefix/$file" ] || fail "cmake --install left no $file"
done
[ -x "$prefix/bin/zkreset" ] && [ -x "$prefix/bin/zkcfg" ] ||
    fail "the installed programs are not executable"
if command -v man >/dev/null 2>&1; then
    for program in zkreset zkcfg; do
        page=$(find_page "$prefix/bin" "$program") || fail "man finds no page for $program"
        [ "$page" = "$prefix/share/man/man6/$program.6" ] || fail "man found $page for $program"
    done
fi
echo "cmake --install: passed"

if ! command -v dpkg-buildpackage >/dev/null 2>&1; then
    echo "dpkg-buildpackage is not installed: the Debian package is not checked"
    exit 0
fi
version=$(sed -n 's/^project(zktools VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
package_version=$(cd "$source_dir" && dpkg-parsechangelog -SVersion)
[ "$version" = "$package_version" ] ||
    fail "debian/changelog is at $package_version, the project at $version"

# dpkg-buildpackage builds in the source tree and leaves its packages beside
# it: a copy of the sources, without builds, is built in the scratch folder.
tree="$work/zktools-$version"
mkdir "$tree"
(cd "$source_dir" && tar --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
    --exclude=./debian/zktools --exclude=./debian/.debhelper -cf - .) | tar -xf - -C "$tree"
build_package() {
    local log=$1
    shift
    if ! (cd "$tree" && "$@" dpkg-buildpackage -us -uc -b >"$log" 2>&1); then
        tail -n 60 "$log"
        fail "dpkg-buildpackage failed"
    fi
}
build_package "$work/with-tests.log" env
grep -q "tests passed, 0 tests failed" "$work/with-tests.log" ||
    fail "the package build ran no tests"

package="$work/zktools_${version}_$(dpkg --print-architecture).deb"
info=$(dpkg-deb --info "$package")
contents=$(dpkg-deb --contents "$package" | awk '{print $NF}')
for field in "Package: zktools" "Section: games" "Priority: optional" \
    "Description: saved game tools for the ZK upgrade of Thalvenor"; do
    grep -qF -- "$field" <<<"$info" || fail "the package's control lacks \"$field\""
done
grep -qE '^ Depends: .*libc6.*libstdc\+\+6' <<<"$info" ||
    fail "the package does not depend on the C and C++ libraries"
for file in ./usr/games/zkreset ./usr/games/zkcfg ./usr/share/man/man6/zkreset.6.gz \
    ./usr/share/man/man6/zkcfg.6.gz ./usr/share/doc/zktools/copyright \
    ./usr/share/doc/zktools/changelog.gz; do
    grep -qxF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
if grep -q '^\./usr/bin/' <<<"$contents"; then
    fail "the package puts programs in /usr/bin"
fi

# What an installed package gives: programs that run, pages that man finds.
root="$work/root"
dpkg-deb -x "$package" "$root"
[ "$("$root/usr/games/zkreset" --version)" = "zkreset (zktools) $version" ] ||
    fail "the packaged zkreset does not run"
if command -v man >/dev/null 2>&1; then
    for program in zkreset zkcfg; do
        page=$(find_page "$root/usr/games" "$program") || fail "man finds no page for $program"
        [ "$page" = "$root/usr/share/man/man6/$program.6.gz" ] ||
            fail "man found $page for $program"
    done
fi

if command -v lintian >/dev/null 2>&1; then
    lintian_status=0
    lintian --fail-on error,warning --display-info "$package" >"$work/lintian.log" 2>&1 ||
        lintian_status=$?
    grep -v '^running with root privileges' "$work/lintian.log" || true
    [ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"
else
    echo "lintian is not installed: the package is not checked by it"
fi

# Without the tests, GoogleTest is not even looked for.
build_package "$work/nocheck.log" env DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck
if grep -qiE 'googletest|GTest|tests passed' "$work/nocheck.log" "$tree"/obj-*/CMakeCache.txt; then
    fail "the nocheck build used the test suite"
fi
[ -f "$package" ] || fail "the nocheck build made no package"
echo "Debian package: passed"
