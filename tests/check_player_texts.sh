#!/usr/bin/env bash
# What the README and the downloads' README.txt tell a player of what the
# programs do, held against them where a run can show it: which file a name
# in another letter case finds, and where --help of a build of one's own
# sends the reader. What the texts quote of the programs' words is
# check_texts.py's.
# Usage: check_player_texts.sh MAKE_SAMPLE_GAME ZKRESET ZKCFG SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

make_sample_game=$(realpath "$1") zkreset=$(realpath "$2") zkcfg=$(realpath "$3") source_dir=$4
readme=$source_dir/README.md
linux_readme=$source_dir/packaging/linux-readme.txt
windows_readme=$source_dir/packaging/windows-readme.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A text as one line, its line ends and runs of blanks made one blank, so
# that a sentence is found however it is wrapped.
flat() {
    tr '\n' ' ' <"$1" | tr -s ' '
}
says() {
    grep -qF -- "$2" <<<"$(flat "$1")" || fail "$(basename "$1") does not say: $2"
}
game() {
    mkdir "$scratch/$1"
    "$make_sample_game" "$scratch/$1" >/dev/null
    echo "$scratch/$1"
}

# The name as written wins, and the other case is left alone.
folder=$(game exact)
cp "$folder/PARTY.ZKD" "$folder/party.zkd"
printf '\003' | dd of="$folder/party.zkd" bs=1 seek=7 conv=notrunc status=none
cp "$folder/party.zkd" "$scratch/formed"
(cd "$folder" && timeout 60 "$zkreset") >"$scratch/exact.out" ||
    fail "zkreset with PARTY.ZKD and party.zkd ended with $?"
[ -z "$(tr -d '\0' <"$folder/PARTY.ZKD")" ] || fail "PARTY.ZKD, the name as written, was not cleared"
cmp -s "$folder/party.zkd" "$scratch/formed" || fail "party.zkd was changed beside PARTY.ZKD"
says "$linux_readme" "Where a file of the name as written (PARTY.ZKD) is there, both programs use it and leave the others alone."

# Without it, several matches stop the run, naming them.
folder=$(game several)
mv "$folder/PARTY.ZKD" "$folder/party.zkd"
cp "$folder/party.zkd" "$folder/Party.Zkd"
cp -r "$folder" "$scratch/several-before"
status=0
(cd "$folder" && timeout 60 "$zkreset") >/dev/null 2>"$scratch/several.err" || status=$?
[ "$status" -eq 255 ] || fail "zkreset with party.zkd and Party.Zkd ended with $status, not 255"
grep -qF "Party.Zkd, party.zkd" "$scratch/several.err" || fail "the report does not name both: $(cat "$scratch/several.err")"
diff -r "$folder" "$scratch/several-before" >/dev/null || fail "zkreset changed a file of the game with two party files"
says "$linux_readme" "when several are there (party.zkd and Party.Zkd), they stop, change nothing and name them."

# --help of a build of one's own names the installed manual, and the README
# says how to read it before installing.
for program in zkreset zkcfg; do
    binary=$zkreset folder=reset
    [ "$program" = zkcfg ] && binary=$zkcfg folder=config
    last=$("$binary" --help | tail -n 1)
    [ "$last" = "More in the manual page: man $program" ] || fail "$program --help ends: $last"
    says "$readme" "man ./$folder/$program.6"
    if command -v man >/dev/null 2>&1; then
        MANPAGER=cat MANWIDTH=80 man -l "$source_dir/$folder/$program.6" 2>&1 | grep -q . ||
            fail "man -l $folder/$program.6 shows nothing"
    fi
done
says "$readme" "in a build of your own, before \`cmake --install\`, \`man ./reset/zkreset.6\`"

passed "the README and README.txt on letter case and --help's manual"
