#!/usr/bin/env bash
# Checks the Debian package that the release in ZK_RELEASE_DIR holds: what it
# holds, that its programs run and man finds their pages, that lintian finds
# nothing to warn about, and runs its as-installed tests (debian/tests of the
# sources) with autopkgtest.
# Usage: check_debian_package.sh SOURCE_DIR
# Ends with 77 (skipped) where a tool that a step needs is missing, but
# under CI=true, where everything is installed, that is a failure.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/check_support.sh"

command -v man >/dev/null 2>&1 || cannot_check "man is not installed (package man-db)"
command -v dpkg-deb >/dev/null 2>&1 || cannot_check "dpkg-deb is not installed (package dpkg)"
command -v lintian >/dev/null 2>&1 || cannot_check "lintian is not installed"

version=$(project_version "$source_dir")
package_version=$(cd "$source_dir" && dpkg-parsechangelog -SVersion)
[ "$version" = "$package_version" ] ||
    fail "debian/changelog is at $package_version, the project at $version"
package_name="zktools_${version}_$(dpkg --print-architecture).deb"
package=$(release_download "$package_name")

info=$(dpkg-deb --info "$package")
contents=$(dpkg-deb --contents "$package" | awk '{print $NF}')
for field in "Package: zktools" "Section: contrib/games" "Priority: optional" \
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
# Its documentation is the player's README (compressed where it is large),
# not the builder's guide.
readme=$(grep -xE '\./usr/share/doc/zktools/README\.md(\.gz)?' <<<"$contents") ||
    fail "the package lacks the README"
! grep -qi 'contributing' <<<"$contents" || fail "the package holds the builder's guide"

# What an installed package gives: programs that run, pages that man finds.
root="$work/root"
dpkg-deb -x "$package" "$root"
[ "$(timeout 60 "$root/usr/games/zkreset" --version)" = "zkreset (zktools) $version" ] ||
    fail "the packaged zkreset does not run"
[ "$(timeout 60 "$root/usr/games/zkreset" --help | tail -n 1)" = "More in the manual page: man zkreset" ] ||
    fail "the packaged zkreset's --help does not point to its manual page"
zcat -f "$root/${readme#./}" | grep -qx '## Before you start' || fail "the packaged README is not the player's"
for program in zkreset zkcfg; do
    page=$(find_page "$root/usr/games" "$program") || fail "man finds no page for $program"
    [ "$page" = "$root/usr/share/man/man6/$program.6.gz" ] || fail "man found $page for $program"
done

# Where the package puts the programs, as the players' texts say it.
folder=$(dirname "$(grep -m 1 '/zkreset$' <<<"$contents")")
echo "the Debian package's folder of programs | ${folder#.}" >"$work/facts.txt"
/usr/bin/python3 "$(dirname "$0")/check_texts.py" check package "$source_dir" "$work/facts.txt" |
    sed 's/^PASSED: /the texts: /'

lintian_status=0
lintian --fail-on error,warning --display-info "$package" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"
echo "Debian package: passed"

# The package's as-installed tests, run by autopkgtest on this machine itself
# (the null testbed), which installs the package for them: that needs root,
# and the machine's packages are left as they were found.
if [ "$(id -u)" -ne 0 ]; then
    cannot_check "autopkgtest installs the package, which needs root"
fi
command -v autopkgtest >/dev/null 2>&1 || cannot_check "autopkgtest is not installed"
# While this test has zktools installed, this file says so: a run that was
# killed then is known by it, and the next run purges what it left, and
# only that. A zktools installed otherwise is the machine's own. Runs on one
# machine take turns, so that a marker is never a live run's.
marker=/var/tmp/zktools-check-debian-package.installed
exec 8>/var/tmp/zktools-check-debian-package.lock
flock 8
# Purges zktools, and the package that autopkgtest makes to install it
# (autopkgtest-satdep) where one was left; then the marker and the
# scratch folders of autopkgtest runs of this test.
purge_what_this_test_installed() {
    local installed=()
    dpkg-query -W autopkgtest-satdep >/dev/null 2>&1 && installed+=(autopkgtest-satdep)
    dpkg-query -W zktools >/dev/null 2>&1 && installed+=(zktools)
    if [ "${#installed[@]}" -gt 0 ]; then
        dpkg --purge "${installed[@]}" >/dev/null
    fi
    rm -rf /var/tmp/zktools-autopkgtest.*
    rm -f "$marker"
}
if [ -e "$marker" ]; then
    echo "purging what a killed run of this test left installed"
    purge_what_this_test_installed
fi
if dpkg-query -W zktools >/dev/null 2>&1; then
    cannot_check "zktools is installed on this machine: autopkgtest would replace it"
fi
packages_before=$(dpkg-query -W)
# autopkgtest keeps apt's state in its own TMPDIR, and apt's sandbox user
# reads that and the package: a folder it may enter, wherever TMPDIR points.
apt_scratch=$(mktemp -d -p /var/tmp zktools-autopkgtest.XXXXXXXX)
chmod 755 "$apt_scratch"
cp "$package" "$apt_scratch/"
chmod 644 "$apt_scratch/$package_name"
trap 'purge_what_this_test_installed; cleanup' EXIT
echo "tests/check_debian_package.sh installs zktools for autopkgtest" >"$marker"
autopkgtest_status=0
# The tests and their control are all it reads of the sources.
mkdir "$work/tree"
cp -R "$source_dir/debian" "$work/tree/"
TMPDIR="$apt_scratch" autopkgtest "$apt_scratch/$package_name" "$work/tree/" -- null \
    >"$work/autopkgtest.log" 2>&1 || autopkgtest_status=$?
if [ "$autopkgtest_status" -ne 0 ]; then
    tail -n 40 "$work/autopkgtest.log"
    fail "autopkgtest ended with status $autopkgtest_status"
fi
# The summary: a line for each test.
awk '/@@@@@ summary$/ { shown = 1; next } /^autopkgtest \[/ { shown = 0 } shown' \
    "$work/autopkgtest.log"
purge_what_this_test_installed
packages_after=$(dpkg-query -W)
[ "$packages_before" = "$packages_after" ] ||
    fail "the machine's packages changed: $(diff <(echo "$packages_before") <(echo "$packages_after"))"
passed "the Debian package built, checked by lintian and tested as installed by autopkgtest"
