#!/usr/bin/env bash
# Checks what packaging/release.sh made: every checksum in SHA256SUMS holds,
# and every download that the README lists under "Getting them" is there and
# named in SHA256SUMS.
# Usage: check_release.sh OUTDIR README
set -euo pipefail

outdir=$1
readme=$2
source "$(dirname "$0")/check_support.sh"

(cd "$outdir" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not hold"
listed=$(sed -n '/^## Getting them$/,/^## /p' "$readme" | sed -n 's/^| `\(zktools[^`]*\)` |.*/\1/p')
[ -n "$listed" ] || fail "the README lists no downloads under Getting them"
for download in $listed; do
    [ -f "$outdir/$download" ] || fail "the release lacks $download"
    grep -qE "^[0-9a-f]{64}  $download\$" "$outdir/SHA256SUMS" ||
        fail "SHA256SUMS does not name $download"
done
echo "release: $(wc -l <"$outdir/SHA256SUMS") downloads, each as listed and checked: passed"
