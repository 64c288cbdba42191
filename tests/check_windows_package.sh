#!/usr/bin/env bash
# Builds the Windows ZIP of a cross build and checks that it holds the two
# programs and the text on their use, and that the programs need no DLL
# beyond those every Windows has.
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
[ "$contents" = "README.txt zkcfg.exe zkreset.exe " ] || fail "the ZIP holds: $contents"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
grep -q $'\r$' "$work/unpacked/README.txt" || fail "README.txt lacks Windows line ends"
for program in zkreset.exe zkcfg.exe; do
    imports=$("$objdump" -p "$work/unpacked/$program" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program needs the DLLs $imports"
done
echo "Windows ZIP: passed"
