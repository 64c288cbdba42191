#!/usr/bin/env bash
# Checks the Linux archive for one machine that the release in
# ZK_RELEASE_DIR holds: its entries, their owners and modes, and that both
# programs load nothing; then runs the programs as a player would, with
# nothing of this machine's file system to help them: the x86-64 ones in a
# chroot whose root is a game folder holding nothing but the game's files
# and the programs, the ARM ones under qemu-user as the oldest processor
# served. A reset, a refusal and a zkcfg save must leave the same bytes as
# the programs of the default build do.
# Usage: check_linux_archive.sh ARCH SOURCE_DIR DEFAULT_BUILD_DIR
# Ends with 77 (skipped) where neither chroot nor unshare works, or qemu is
# missing; under CI=true that is a failure.
set -euo pipefail

arch=$1
source_dir=$(cd "$2" && pwd)
default_build=$(cd "$3" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")/check_support.sh"
trap 'rm -rf "$work"' EXIT

version=$(project_version "$source_dir")
name="zktools-$version-linux-$arch"
epoch=$(release_epoch "$source_dir")
archive=$(release_download "$name.tar.gz")

# Every entry, with its mode, owner, size-free listing and date.
listing=$(TZ=UTC tar -tvzf "$archive" --numeric-owner --full-time |
    awk '{ print $1, $2, $4, $5, $6 }')
when=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
expected=""
for entry in d:/ f:/LICENSE.txt f:/README.txt f:/THIRD-PARTY.txt x:/zkcfg f:/zkcfg.6 \
    f:/zkcfg.txt x:/zkreset f:/zkreset.6 f:/zkreset.txt; do
    case ${entry%%:*} in
    d) mode=drwxr-xr-x ;;
    x) mode=-rwxr-xr-x ;;
    f) mode=-rw-r--r-- ;;
    esac
    expected+="$mode 0/0 $when $name${entry#*:}"$'\n'
done
[ "$listing"$'\n' = "$expected" ] || fail "the archive holds:
$listing
expected:
$expected"
tar -xzf "$archive" -C "$work"
unpacked="$work/$name"
for text in README.txt THIRD-PARTY.txt zkreset.txt zkcfg.txt; do
    ! grep -q $'\r' "$unpacked/$text" || fail "$text has CR line ends"
    ! awk 'length > 78 { exit 1 }' "$unpacked/$text" && fail "$text has lines over 78 characters"
done
# The manual pages as text, for a machine without man: the pages of the
# sources, and the same as the pages beside them.
mkdir "$work/manuals"
write_manual_texts "$source_dir" "$work/manuals"
for page in reset/zkreset.6 config/zkcfg.6; do
    name=$(basename "$page" .6)
    cmp -s "$source_dir/$page" "$unpacked/$name.6" || fail "$name.6 is not the sources' page"
    cmp -s "$work/manuals/$name.txt" "$unpacked/$name.txt" || fail "$name.txt is not the text of $name.6"
done
grep -q "Linux ($arch)" "$unpacked/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt names another machine"
# Each library linked in, by the Debian package that holds it: a release is
# built from Debian's, and its notice names them.
packaged=$(grep -E "^  [^ :]+: Debian's package [^ ]+ [^ ]+,\$" "$unpacked/THIRD-PARTY.txt" || true)
for library in libc.a libstdc++.a libgcc.a; do
    grep -qF "  $library: " <<<"$packaged" || fail "THIRD-PARTY.txt names no Debian package for $library"
done

# For the machine it is named for, statically linked, and hardened as far
# as each machine allows.
case $arch in
x86_64) machine='Advanced Micro Devices X86-64' ;;
arm64) machine='AArch64' ;;
armhf) machine='ARM' ;;
esac
for program in zkreset zkcfg; do
    elf="$unpacked/$program"
    headers=$(readelf -hdlW "$elf")
    grep -qE "^ +Machine: +$machine\$" <<<"$headers" ||
        fail "$program is not for $arch: $(grep Machine: <<<"$headers")"
    if [ "$arch" = armhf ]; then
        grep -qE '^ +Flags: .*hard-float ABI' <<<"$headers" || fail "$program is not hard-float"
    fi
    ! grep -qE '\(NEEDED\)|INTERP' <<<"$headers" || fail "$program loads a library or interpreter"
    grep -q 'GNU_RELRO' <<<"$headers" || fail "$program has no read-only relocations"
    sections=$(readelf -SW "$elf")
    grep -q '\.text' <<<"$sections" || fail "readelf lists no sections of $program"
    ! grep -qE '\.symtab|\.debug' <<<"$sections" || fail "$program is not stripped"
    if [ "$arch" = armhf ]; then
        grep -qE 'Type: +EXEC' <<<"$headers" || fail "$program is not a plain executable"
    else
        grep -qE 'Type: +DYN' <<<"$headers" || fail "$program is not position-independent"
        grep -qE '\(FLAGS_1\) +Flags: NOW PIE' <<<"$headers" || fail "$program lacks FLAGS_1 NOW PIE"
    fi
done
echo "entries and programs: passed"

# How a program of the archive is started, once copied into a game folder
# and from there: runner, then the program's name after prefix.
case $arch in
x86_64)
    cp "$unpacked/zkreset" "$work/"
    if [ "$(id -u)" -eq 0 ] && timeout 60 chroot "$work" /zkreset --version >/dev/null 2>&1; then
        runner=(chroot .)
    elif timeout 60 unshare -r -R "$work" /zkreset --version >/dev/null 2>&1; then
        runner=(unshare -r -R .)
    else
        cannot_check "neither chroot (as root) nor unshare -r -R works here"
    fi
    rm "$work/zkreset"
    prefix=/
    ;;
arm64)
    runner=(qemu-aarch64 -cpu cortex-a53)
    prefix=./
    ;;
armhf)
    runner=(qemu-arm -cpu cortex-a7)
    prefix=./
    ;;
*) fail "there is no archive for $arch" ;;
esac
command -v "${runner[0]}" >/dev/null 2>&1 || cannot_check "${runner[0]} is not installed"

# Runs a program of the archive and the same one of the default build, each
# in a game folder of its own made by make_sample_game and then by setup,
# with a time limit and a cap on what it may write. Each leaves its folder
# (NAME-archive, NAME-default) and its output, errors and status beside it.
# Usage: play NAME SETUP INPUT PROGRAM ARGUMENT...
play() {
    local name=$1 setup=$2 input=$3 program=$4 side folder status
    shift 4
    for side in archive default; do
        folder="$work/$name-$side"
        mkdir "$folder"
        "$default_build/sample/make_sample_game" "$folder" >/dev/null
        (cd "$folder" && eval "$setup")
        local command=("$default_build/reset/zkreset")
        [ "$program" = zkcfg ] && command=("$default_build/config/zkcfg")
        if [ "$side" = archive ]; then
            cp "$unpacked/$program" "$folder/"
            command=("${runner[@]}" "$prefix$program")
        fi
        status=0
        (cd "$folder" && ulimit -f 2048 &&
            printf '%b' "$input" | timeout 60 "${command[@]}" "$@" >"$folder.out" 2>"$folder.err") ||
            status=$?
        echo "$status" >"$folder.status"
        rm -f "$folder/$program"
    done
}
# The archive's run left what the default build's did.
same_as_default() {
    local name=$1 what
    for what in status out err; do
        cmp -s "$work/$name-archive.$what" "$work/$name-default.$what" ||
            fail "$name: the archive's $what differs: $(cat "$work/$name-archive.$what")"
    done
    diff -r "$work/$name-archive" "$work/$name-default" >/dev/null ||
        fail "$name: the archive's programs left other files than the default build's"
}
# The bytes of a file, in hexadecimal.
hex() {
    od -An -tx1 -v "$1" | tr -s ' \n' ' '
}

# --help is the default build's, but for its last line: where the manual
# is in this download.
play help "" "" zkreset --help
cmp -s <(head -n -1 "$work/help-archive.out") <(head -n -1 "$work/help-default.out") ||
    fail "zkreset --help printed: $(cat "$work/help-archive.out")"
[ "$(tail -n 1 "$work/help-archive.out")" = "More in zkreset.txt beside this program (or: man ./zkreset.6)." ] ||
    fail "zkreset --help ends: $(tail -n 1 "$work/help-archive.out")"

play version "" "" zkreset --version
same_as_default version
[ "$(cat "$work/version-archive.out")" = "zkreset (zktools) $version" ] ||
    fail "zkreset --version printed: $(cat "$work/version-archive.out")"

play reset "" "" zkreset -d
same_as_default reset
[ "$(cat "$work/reset-archive.status")" = 0 ] || fail "the reset ended with $(cat "$work/reset-archive.status")"
[ "$(tail -n 1 "$work/reset-archive.out")" = "Game map reset.  Start Thalvenor and form a new party." ] ||
    fail "the reset did not finish: $(cat "$work/reset-archive.out")"

# A party of 3 formed: nothing changes.
form_party='printf "\\003" | dd of=PARTY.ZKD bs=1 seek=7 conv=notrunc status=none'
play refusal "$form_party" "" zkreset
same_as_default refusal
[ "$(cat "$work/refusal-archive.out")" = "You must disperse the party before resetting the game." ] ||
    fail "the refusal printed: $(cat "$work/refusal-archive.out")"
mkdir "$work/formed"
"$default_build/sample/make_sample_game" "$work/formed" >/dev/null
(cd "$work/formed" && eval "$form_party")
diff -r "$work/formed" "$work/refusal-archive" >/dev/null || fail "the refusal changed a file"

# MIDI music off, autosave on, save: from the defaults 1 0 1 0.
play settings "" '1\n2\n4\n' zkcfg
same_as_default settings
[ "$(hex "$work/settings-archive/ZK.CFG")" = " 00 01 01 00 " ] ||
    fail "zkcfg saved$(hex "$work/settings-archive/ZK.CFG")"
passed "the $arch archive: its entries, and its programs under ${runner[0]}"
