#!/usr/bin/env bash
# Checks the Windows ZIP that the release in ZK_RELEASE_DIR holds: no entry
# carrying extra fields; the two programs, the text on their use, the
# licence and the notices of the libraries linked in; that the programs need
# no DLL beyond those every Windows has and each carries the version
# resource that Explorer shows; and, under wine, that the unpacked programs
# reset the sample game and save settings as the native programs of the
# default build do.
# Usage: check_windows_package.sh SOURCE_DIR WINE DEFAULT_BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
wine=$2
default_build=$(cd "$3" && pwd)
objdump=x86_64-w64-mingw32-objdump
strings=x86_64-w64-mingw32-strings
work=$(mktemp -d)
source "$(dirname "$0")/check_support.sh"
trap 'rm -rf "$work"' EXIT

version=$(project_version "$source_dir")
archive=$(release_download "zktools-$version-windows-x64.zip")

# No entry carries extra fields (zip -X): they would hold the builder's user
# and group ids and times, in the local headers and the central directory.
python3 - "$archive" <<'PYTHON' || fail "entries of the ZIP carry extra fields"
import struct, sys, zipfile
with open(sys.argv[1], "rb") as raw, zipfile.ZipFile(sys.argv[1]) as archive:
    for entry in archive.infolist():
        raw.seek(entry.header_offset + 28)
        local_extra = struct.unpack("<H", raw.read(2))[0]
        if entry.extra or local_extra:
            print(f"{entry.filename}: extra fields in the", "central directory" if entry.extra else "local header")
            sys.exit(1)
PYTHON

contents=$(cd "$work" && cmake -E tar tf "$archive" | tr '\n' ' ')
[ "$contents" = "LICENSE.txt README.txt THIRD-PARTY.txt zkcfg.exe zkcfg.txt zkreset.exe zkreset.txt " ] ||
    fail "the ZIP holds: $contents"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
for text in README.txt LICENSE.txt THIRD-PARTY.txt zkreset.txt zkcfg.txt; do
    # Every line ends in CR LF.
    [ "$(grep -c $'\r$' "$work/unpacked/$text")" -eq "$(wc -l <"$work/unpacked/$text")" ] ||
        fail "$text lacks Windows line ends"
done
# The manual pages as text, Windows having no man.
mkdir "$work/manuals"
write_manual_texts "$source_dir" "$work/manuals" crlf
for name in zkreset zkcfg; do
    cmp -s "$work/manuals/$name.txt" "$work/unpacked/$name.txt" || fail "$name.txt is not the text of $name.6"
done
grep -q "^Copyright (c) 2026 The zktools authors" "$work/unpacked/LICENSE.txt" ||
    fail "LICENSE.txt lacks the copyright line"
for program in zkreset.exe zkcfg.exe; do
    imports=$("$objdump" -p "$work/unpacked/$program" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program needs the DLLs $imports"
done

grep -q "^Copyright (c) 2011-2016 mingw-w64 project" "$work/unpacked/THIRD-PARTY.txt" ||
    fail "THIRD-PARTY.txt lacks the notice of winpthreads"
IFS=. read -r major minor patch <<<"$version"
# A number of the resource's fixed part as its four bytes, low byte first.
le32() {
    printf '%02x %02x %02x %02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24))
}
# The fixed part: its signature and layout version, then FILEVERSION and
# PRODUCTVERSION, each as major.minor and patch.0.
fixed="bd 04 ef fe 00 00 01 00"
for _ in file product; do
    fixed+=" $(le32 $((major << 16 | minor))) $(le32 $((patch << 16)))"
done
for program in zkreset zkcfg; do
    case $program in
    zkreset) description="Readies a saved game for a fresh start" ;;
    zkcfg) description="Edits the game's settings file" ;;
    esac
    exe="$work/unpacked/$program.exe"
    # The strings of the resource, in UTF-16: each key, then its value.
    texts=$("$strings" -el "$exe")
    for pair in "FileDescription=$description" "FileVersion=$version" \
        "ProductName=zktools" "ProductVersion=$version" \
        "LegalCopyright=Copyright (c) 2026 The zktools authors" \
        "OriginalFilename=$program.exe"; do
        key=${pair%%=*}
        value=$(grep -x -A1 -- "$key" <<<"$texts" | sed -n 2p)
        [ "$value" = "${pair#*=}" ] || fail "$program.exe has $key \"$value\", not \"${pair#*=}\""
    done
    grep -qF -- "$fixed" <<<"$(od -An -tx1 -v "$exe" | tr -s ' \n' ' ')" ||
        fail "$program.exe lacks FILEVERSION and PRODUCTVERSION $major,$minor,$patch,0"
done
echo "Windows ZIP: its entries and programs: passed"

# The unpacked programs under wine, each in a game folder of its own, against
# the default build's on the same sample game: the same lines and the same
# bytes left behind. Standard input is redirected, so no wait for Enter.
# Each leaves its folder (NAME-zip, NAME-native) and what it printed, both
# streams, with Unix line ends (NAME-zip.text, NAME-native.text).
# Usage: play NAME INPUT PROGRAM ARGUMENT...
play() {
    local name=$1 input=$2 program=$3 side folder
    shift 3
    for side in zip native; do
        folder="$work/$name-$side"
        mkdir "$folder"
        "$default_build/sample/make_sample_game" "$folder" >/dev/null
        if [ "$side" = zip ]; then
            (cd "$folder" && printf '%b' "$input" |
                timeout 120 "$wine" "$work/unpacked/$program.exe" "$@" >"$folder.out" 2>&1) ||
                fail "$program.exe under wine ended with $?: $(cat "$folder.out")"
            tr -d '\r' <"$folder.out" >"$folder.text"
        else
            local native="$default_build/reset/zkreset"
            [ "$program" = zkcfg ] && native="$default_build/config/zkcfg"
            (cd "$folder" && printf '%b' "$input" | timeout 60 "$native" "$@" >"$folder.text" 2>&1) ||
                fail "the default build's $program ended with $?"
        fi
    done
}
# The ZIP's run printed and left what the default build's did.
same_as_native() {
    local name=$1 program=$2
    cmp -s "$work/$name-zip.text" "$work/$name-native.text" ||
        fail "$name: the ZIP's $program printed: $(cat "$work/$name-zip.text")"
    diff -r "$work/$name-zip" "$work/$name-native" >/dev/null ||
        fail "$name: the ZIP's $program left other files than the default build's"
}
play reset "" zkreset -d
same_as_native reset zkreset
[ "$(tail -n 1 "$work/reset-zip.text")" = "Game map reset.  Start Thalvenor and form a new party." ] ||
    fail "the reset did not finish: $(cat "$work/reset-zip.text")"
play settings '2\n4\n' zkcfg
same_as_native settings zkcfg
[ "$(od -An -tx1 -v "$work/settings-zip/ZK.CFG" | tr -s ' \n' ' ')" = " 01 01 01 00 " ] ||
    fail "zkcfg.exe saved $(od -An -tx1 -v "$work/settings-zip/ZK.CFG")"
play version "" zkreset --version
[ "$(cat "$work/version-zip.text")" = "zkreset (zktools) $version" ] ||
    fail "zkreset.exe --version printed: $(cat "$work/version-zip.text")"
# Windows' help is its own: its spellings, and the manual beside the program.
play help "" zkreset /?
[ "$(tail -n 1 "$work/help-zip.text")" = "More in zkreset.txt and README.txt beside this program." ] ||
    fail "zkreset.exe /? ends: $(tail -n 1 "$work/help-zip.text")"
diff -r "$work/help-zip" "$work/help-native" >/dev/null || fail "zkreset.exe /? changed a file"
passed "Windows ZIP: its entries, and its programs under wine as the native ones"
