#!/usr/bin/env bash
# The "zkreset -d" examples of the README and of the manual page are what the
# program prints on the sample game: each is compared with a run.
# usage: check_documented_run.sh MAKE_SAMPLE_GAME ZKRESET README ZKRESET_MANUAL
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

make_sample_game=$(realpath "$1") zkreset=$(realpath "$2") readme=$3 manual=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$make_sample_game" "$scratch" >/dev/null
(cd "$scratch" && timeout 60 "$zkreset" -d) >"$scratch/run.txt"

# The README's example: the block indented by four blanks that begins with
# the first detail line.
awk '/^    Opening file PARTY.ZKD$/ { on = 1 } on && !/^    / { exit } on { print substr($0, 5) }' \
    "$readme" >"$scratch/readme.txt"
# The manual page's: the lines after the command, up to the end of the block.
awk '/^\$ zkreset \\-d$/ { on = 1; next } on && /^\.fi$/ { exit } on { gsub(/\\-/, "-"); print }' \
    "$manual" >"$scratch/manual.txt"

for example in readme manual; do
    if ! diff -u "$scratch/run.txt" "$scratch/$example.txt"; then
        fail "the $example's zkreset -d example is not what zkreset prints on the sample game"
    fi
done
passed "both examples are what zkreset -d prints"
