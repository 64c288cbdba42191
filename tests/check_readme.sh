#!/usr/bin/env bash
# The README is the player's: short, every machine of its table named and
# linked to where its game keeps the files (PLAYING.md), and each way in
# with its first reset early, so that a player finds theirs
# without reading the rest; and "Before you start" names every game file
# and quitting the game.
# Usage: check_readme.sh README
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

readme=$1
lines=$(wc -l <"$readme")
[ "$lines" -le 200 ] || fail "the README has $lines lines, more than 200: move the rest to the manuals or docs/"

# The lines of one section, by its heading.
section() {
    awk -v heading="## $1" '$0 == heading { on = 1; next } on && /^## / { exit } on' "$readme"
}
machines=$(section "Your machine" | grep '^|')
for machine in Windows Debian Ubuntu "any Linux" "Steam Deck" "Raspberry Pi" Mac Chromebook \
    iPhone iPad Android; do
    grep -qF -- "$machine" <<<"$machines" || fail "the table of machines does not name $machine"
done
# Each machine's row links where its game keeps the files, and every link
# into the players' page (from the README, or within it) names one of its
# headings, as GitHub makes their anchors.
playing=$(dirname "$readme")/PLAYING.md
[ -f "$playing" ] || fail "there is no PLAYING.md beside the README"
while IFS= read -r row; do
    grep -qF "](PLAYING.md#" <<<"$row" || fail "this row of machines links no way in PLAYING.md: $row"
done < <(grep -v -e '^| Machine' -e '^|---' <<<"$machines")
anchors=$(sed -n 's/^#\{2,\} //p' "$playing" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 -]//g; s/ /-/g')
for link in $(grep -oh -e 'PLAYING\.md#[a-z0-9-]*' "$readme"; grep -o '](#[a-z0-9-]*' "$playing" | sed 's/^](/PLAYING.md/'); do
    grep -qxF -- "${link#PLAYING.md#}" <<<"$anchors" || fail "$link names no heading of PLAYING.md"
done

before=$(section "Before you start")
for what in PARTY.ZKD KORVALD.ZKD ZK.CFG "quit Thalvenor" DOSBox; do
    grep -qF -- "$what" <<<"$before" || fail "Before you start does not name $what"
done

# Each way in, and the line that starts its first reset, by line 60.
first_line() {
    grep -nF -- "$1" "$readme" | head -n 1 | cut -d: -f1
}
for found in "## Windows" "double-click \`zkreset.exe\`" "## Linux" "    ./zkreset" \
    "## In a web browser" "press **Reset the"; do
    line=$(first_line "$found")
    [ -n "$line" ] || fail "the README lacks \"$found\""
    [ "$line" -le 60 ] || fail "\"$found\" stands at line $line of the README, after line 60"
done
passed "README: $lines lines, every machine named and linked to its way in PLAYING.md, each way in by line 60"
