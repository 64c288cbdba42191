#!/usr/bin/env bash
# Builds every download of the current commit into OUTDIR, from a clean clone
# of it: the source archive, the Debian package for this machine (with its
# tests, unless DEB_BUILD_OPTIONS say nocheck), the Windows ZIP, the three
# Linux archives and the web page, each built once with its own preset or
# tool; the versions of the Debian packages of every tool and library that
# went into them; and SHA256SUMS over all of it. Nothing else builds a
# download. The same commit built with the same versions gives the same
# bytes, and so the same SHA256SUMS, wherever and whenever it is built.
# Usage: packaging/release.sh OUTDIR
# OUTDIR must be empty or absent. Refuses a work tree with uncommitted
# changes, since what it builds is a commit.
set -euo pipefail

if [ "$#" -ne 1 ]; then
    echo "usage: packaging/release.sh OUTDIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/packaging/build_facts.sh"
fail() {
    echo "release.sh: $1" >&2
    exit 1
}

# Every compiler and tool that goes into a download, each named with its
# version in the list of what built them; and those that only drive the
# builds. A missing one is named before the first build.
compilers=(g++ x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++)
# The web page's programs are built by clang for WASI, linked by wasm-ld
# with the libraries below and made smaller by wasm-opt, and esbuild
# bundles its scripts and style, and zopfli compresses the module; mandoc
# makes the manuals' text for the ZIP and the Linux archives.
tools=(cmake ninja gzip tar zip dpkg dpkg-deb dpkg-buildpackage dh git mandoc
    x86_64-w64-mingw32-strip x86_64-w64-mingw32-windres clang wasm-ld wasm-opt esbuild zopfli)
wasi_libraries=(/usr/lib/wasm32-wasi/libc.a /usr/lib/wasm32-wasi/libc++.a
    /usr/lib/wasm32-wasi/libc++abi.a)
missing=()
for tool in "${compilers[@]}" "${tools[@]}" sha256sum dpkg-parsechangelog python3 grep sed; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ "${#missing[@]}" -eq 0 ] || fail "missing tools: ${missing[*]} (sudo bash .ci/install installs every one)"

[ -z "$(git -C "$root" status --porcelain)" ] ||
    fail "the work tree has uncommitted changes: commit them, or stash them, first"
commit=$(git -C "$root" rev-parse --verify HEAD)

mkdir -p "$1"
outdir=$(cd "$1" && pwd)
[ -z "$(ls -A "$outdir")" ] || fail "$outdir is not empty"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="$work/zktools"
git clone --quiet --no-hardlinks "$root" "$clone"
git -C "$clone" checkout --quiet --detach "$commit"
version=$(project_version "$clone")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

# Runs a step in the clone, its output into a log that is shown if it fails.
step() {
    local name=$1
    shift
    echo "== $name"
    if ! (cd "$clone" && "$@") >"$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log" >&2
        fail "$name failed"
    fi
}

# The same, for a build of our own presets, which must print no warning at
# all: -Werror makes the compiler's errors, but not the linker's.
step_without_warnings() {
    step "$@"
    # As compilers, linkers and CMake print them; CMake's list of a preset's
    # variables names CMAKE_COMPILE_WARNING_AS_ERROR, which is none.
    if grep -iE 'warning:|cmake warning' "$work/$1.log" >&2; then
        fail "$1 printed warnings"
    fi
}

echo "== source archive"
git -C "$clone" archive --format=tar --prefix="zktools-$version/" "$commit" |
    gzip -9n >"$outdir/zktools-$version.tar.gz"

# With its tests, as Debian builds it, unless the caller's DEB_BUILD_OPTIONS
# say nocheck: the tests change no byte of the package. Under nocheck the
# build does not even look for GoogleTest.
step debian-package dpkg-buildpackage -us -uc -b
package_log="$work/debian-package.log"
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
    cache=$(echo "$clone"/obj-*/CMakeCache.txt)
    [ -f "$cache" ] || fail "the Debian package's build left no one obj-*/CMakeCache.txt: $cache"
    found=0
    grep -qiE 'googletest|GTest|tests passed' "$package_log" "$cache" || found=$?
    case $found in
    0) fail "the Debian package's nocheck build used the test suite" ;;
    1) ;;
    *) fail "the Debian package's build log or $cache could not be read" ;;
    esac
else
    grep -q "tests passed, 0 tests failed" "$package_log" || fail "the Debian package's build ran no tests"
    if grep -A 20 '^The following tests did not run:' "$package_log" >&2; then
        fail "tests did not run in the Debian package's build"
    fi
fi
deb="zktools_${version}_$(dpkg --print-architecture).deb"
cp "$work/$deb" "$outdir/"

step_without_warnings windows-zip bash -c 'cmake --preset windows -DZK_BUILD_TESTS=OFF &&
    cmake --build --preset windows --target package'
cp "$clone/build-windows/zktools-$version-windows-x64.zip" "$outdir/"

for arch in x86_64 arm64 armhf; do
    step_without_warnings "linux-$arch" bash -c "cmake --preset portable-$arch &&
        cmake --build --preset portable-$arch --target package"
    cp "$clone/build-portable-$arch/zktools-$version-linux-$arch.tar.gz" "$outdir/"
done

step_without_warnings web-page bash -c 'cmake --preset web -DZK_BUILD_TESTS=OFF &&
    cmake --build --preset web --target package'
cp "$clone/build-web/zktools-$version-web.html" "$outdir/"

# The Debian package, with its version, that holds each file given. dpkg
# may know a file by the path before /usr was merged (/bin/gzip).
packages_holding() {
    local file path package known
    for file in "$@"; do
        path=$(readlink -f "$file")
        package=""
        for known in "$path" "${path#/usr}"; do
            package=$(dpkg -S "$known" 2>/dev/null | sed -n '1s/[:,].*//p') && [ -n "$package" ] && break
        done
        [ -n "$package" ] || fail "no Debian package holds $file"
        dpkg-query -W -f='${Package} ${Version}\n' "$package"
    done
}

# What went into the downloads: each compiler with its assembler, linker and
# the C, C++ and GCC runtime libraries it links in, and the tools that build
# and pack them.
built_with() {
    local compiler library
    for compiler in "${compilers[@]}"; do
        packages_holding "$(command -v "$compiler")" "$("$compiler" -print-prog-name=cc1plus)" \
            "$(command -v "$("$compiler" -print-prog-name=as)")" \
            "$(command -v "$("$compiler" -print-prog-name=ld)")" \
            "$("$compiler" -print-libgcc-file-name)" "$("$compiler" -print-file-name=libstdc++.a)"
        for library in libc.a libmsvcrt.a libwinpthread.a; do
            if [ -f "$("$compiler" -print-file-name="$library")" ]; then
                packages_holding "$("$compiler" -print-file-name="$library")"
            fi
        done
    done
    for tool in "${tools[@]}"; do
        packages_holding "$(command -v "$tool")"
    done
    packages_holding "${wasi_libraries[@]}" "$(clang -print-libgcc-file-name --target=wasm32-wasi)"
}
built_with_name="zktools-$version-built-with.txt"
{
    echo "The Debian packages, and their versions, that built zktools $version"
    echo "from commit $commit. Built with the same versions, the same commit"
    echo "gives the same bytes."
    echo
    built_with | LC_ALL=C sort -u
} >"$outdir/$built_with_name"

(cd "$outdir" && LC_ALL=C ls zktools* | xargs sha256sum >SHA256SUMS)
echo "== made in $outdir:"
cat "$outdir/SHA256SUMS"
