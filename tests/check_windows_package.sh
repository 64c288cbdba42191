#!/usr/bin/env bash
# Builds the Windows ZIP of a cross build and checks that it holds the two
# programs, the text on their use and the licence, that the programs need no
# DLL beyond those every Windows has, and that each carries the version
# resource that Explorer shows.
set -euo pipefail

build=$(cd "$1" && pwd)
objdump=${2:-x86_64-w64-mingw32-objdump}
strings=${objdump%objdump}strings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $1"
    exit 1
}

(cd "$work" && cpack -G ZIP -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack could not build the ZIP"; }
archive=$(ls "$work"/package/zktools-*-windows-x64.zip)
contents=$(cd "$work" && cmake -E tar tf "$archive" | sort | tr '\n' ' ')
[ "$contents" = "LICENSE.txt README.txt zkcfg.exe zkreset.exe " ] || fail "the ZIP holds: $contents"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
for text in README.txt LICENSE.txt; do
    # Every line ends in CR LF.
    [ "$(grep -c $'\r$' "$work/unpacked/$text")" -eq "$(wc -l <"$work/unpacked/$text")" ] ||
        fail "$text lacks Windows line ends"
done
grep -q "^Copyright (c) 2026 The zktools authors" "$work/unpacked/LICENSE.txt" ||
    fail "LICENSE.txt lacks the copyright line"
for program in zkreset.exe zkcfg.exe; do
    imports=$("$objdump" -p "$work/unpacked/$program" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program needs the DLLs $imports"
done

version=$(sed -n 's/^project(zktools VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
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
    od -An -tx1 -v "$exe" | tr -s ' \n' ' ' | grep -qF -- "$fixed" ||
        fail "$program.exe lacks FILEVERSION and PRODUCTVERSION $major,$minor,$patch,0"
done
echo "Windows ZIP: passed"
