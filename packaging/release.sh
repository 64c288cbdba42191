#!/usr/bin/env bash
# Builds every download of the current commit into OUTDIR, from a clean clone
# of it: the source archive, the Debian package for this machine, the
# Windows ZIP and the three Linux archives, each built once with its own
# preset or tool, and SHA256SUMS over them all. The same commit gives the
# same bytes, and so the same SHA256SUMS, wherever and whenever it is built.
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

missing=()
for tool in git cmake ninja gzip sha256sum zip dpkg-buildpackage dpkg-parsechangelog \
    x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ "${#missing[@]}" -eq 0 ] || fail "missing tools: ${missing[*]} (see the README's Releasing)"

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

echo "== source archive"
git -C "$clone" archive --format=tar --prefix="zktools-$version/" "$commit" |
    gzip -9n >"$outdir/zktools-$version.tar.gz"

# Without the tests, which CI runs on the same commit.
step debian-package env DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
    dpkg-buildpackage -us -uc -b
deb="zktools_${version}_$(dpkg --print-architecture).deb"
cp "$work/$deb" "$outdir/"

step windows-zip bash -c 'cmake --preset windows -DZK_BUILD_TESTS=OFF &&
    cmake --build --preset windows --target package'
cp "$clone/build-windows/zktools-$version-windows-x64.zip" "$outdir/"

for arch in x86_64 arm64 armhf; do
    step "linux-$arch" bash -c "cmake --preset portable-$arch &&
        cmake --build --preset portable-$arch --target package"
    cp "$clone/build-portable-$arch/zktools-$version-linux-$arch.tar.gz" "$outdir/"
done

(cd "$outdir" && LC_ALL=C ls zktools* | xargs sha256sum >SHA256SUMS)
echo "== made in $outdir:"
cat "$outdir/SHA256SUMS"
