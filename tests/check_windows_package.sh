#!/usr/bin/env bash
# Builds the Windows ZIP of a cross build and checks that it holds the two
# programs, the text on their use and the licence, and that the programs need
# no DLL beyond those every Windows has.
set -euo pipefail

build=$(cd "$1" && pwd)
objdump=${2:-x86_64-w64-mingw32-objdump}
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
echo "Windows ZIP: passed"
