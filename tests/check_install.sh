#!/usr/bin/env bash
# Installs a build into a prefix of a user's own and checks that the programs
# and their manual pages are where PATH and man find them.
# Usage: check_install.sh BUILD_DIR
# Ends with 77 (skipped) where man is missing, but under CI=true, where
# everything is installed, that is a failure.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check_support.sh"

command -v man >/dev/null 2>&1 || cannot_check "man is not installed (package man-db)"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zkreset bin/zkcfg share/man/man6/zkreset.6 share/man/man6/zkcfg.6 \
    share/doc/zktools/README.md; do
    [ -f "$prefix/$file" ] || fail "cmake --install left no $file"
done
[ -x "$prefix/bin/zkreset" ] && [ -x "$prefix/bin/zkcfg" ] ||
    fail "the installed programs are not executable"
for program in zkreset zkcfg; do
    page=$(find_page "$prefix/bin" "$program") || fail "man finds no page for $program"
    [ "$page" = "$prefix/share/man/man6/$program.6" ] || fail "man found $page for $program"
done
passed "cmake --install: every file in its place, each manual found by man"
