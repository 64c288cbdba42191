#!/usr/bin/env bash
# Checks the release that packaging/release.sh made into ZK_RELEASE_DIR
# against the README, both ways: every download that the README names is
# in the release and in SHA256SUMS, and every file of the release is one
# the README names; every checksum holds; and the list of versions that
# built them names the tools that made them.
# Usage: check_release.sh README
set -euo pipefail

readme=$1
source "$(dirname "$0")/check_support.sh"
sums=$(release_download SHA256SUMS)
outdir=$(dirname "$sums")

(cd "$outdir" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not hold"
# A download's name, wherever the README gives it (a table, a command).
named=$(grep -oE 'zktools[-_][0-9][0-9A-Za-z._-]*\.(deb|zip|tar\.gz|html|txt)' "$readme" |
    LC_ALL=C sort -u)
[ -n "$named" ] || fail "the README names no download"
summed=$(sed -n 's/^[0-9a-f]\{64\}  //p' "$outdir/SHA256SUMS" | LC_ALL=C sort)
[ "$(wc -l <"$outdir/SHA256SUMS")" -eq "$(grep -c . <<<"$summed")" ] ||
    fail "SHA256SUMS holds lines of another form"
present=$(cd "$outdir" && LC_ALL=C ls | grep -vx SHA256SUMS)
[ "$present" = "$summed" ] || fail "the release holds other files than SHA256SUMS names:
$(diff <(echo "$present") <(echo "$summed") || true)"
[ "$named" = "$summed" ] || fail "the README's downloads and the release's differ (< README, > release):
$(diff <(echo "$named") <(echo "$summed") || true)"
# The versions that built them, for anyone who wants the same bytes.
built_with=$(grep -x 'zktools-.*-built-with\.txt' <<<"$summed") || fail "the release lacks the list of versions"
for package in 'g\+\+-[0-9]+' 'binutils-[a-z0-9-]+' libc6-dev libc6-dev-arm64-cross \
    mingw-w64-x86-64-dev gzip zip tar dpkg mandoc; do
    grep -qE "^$package [^ ]+\$" "$outdir/$built_with" || fail "$built_with does not name $package"
done
passed "release: $(grep -c . <<<"$summed") files, each named by the README and checked"
