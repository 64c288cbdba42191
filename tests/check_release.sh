#!/usr/bin/env bash
# Checks the release that packaging/release.sh made into ZK_RELEASE_DIR:
# every checksum in SHA256SUMS holds, every download that the README lists
# under "Getting them" is there and named in SHA256SUMS, and so is the list
# of versions that built them.
# Usage: check_release.sh README
set -euo pipefail

readme=$1
source "$(dirname "$0")/check_support.sh"
sums=$(release_download SHA256SUMS)
outdir=$(dirname "$sums")

(cd "$outdir" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not hold"
listed=$(sed -n '/^## Getting them$/,/^## /p' "$readme" | sed -n 's/^| `\(zktools[^`]*\)` |.*/\1/p')
[ -n "$listed" ] || fail "the README lists no downloads under Getting them"
for download in $listed; do
    [ -f "$outdir/$download" ] || fail "the release lacks $download"
    grep -qE "^[0-9a-f]{64}  $download\$" "$outdir/SHA256SUMS" ||
        fail "SHA256SUMS does not name $download"
done
# The versions that built them, for anyone who wants the same bytes.
built_with=$(cd "$outdir" && ls zktools-*-built-with.txt) || fail "the release lacks the list of versions"
grep -qE "^[0-9a-f]{64}  $built_with\$" "$outdir/SHA256SUMS" || fail "SHA256SUMS does not name $built_with"
for package in 'g\+\+-[0-9]+' 'binutils-[a-z0-9-]+' libc6-dev libc6-dev-arm64-cross \
    mingw-w64-x86-64-dev gzip zip tar dpkg; do
    grep -qE "^$package [^ ]+\$" "$outdir/$built_with" || fail "$built_with does not name $package"
done
echo "release: $(wc -l <"$outdir/SHA256SUMS") files, each download as listed and checked: passed"
