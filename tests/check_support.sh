# What the check scripts share; sourced by them, not run on its own. With
# it come project_version and release_epoch, as the packaging scripts have
# them.
source "$(dirname "${BASH_SOURCE[0]}")/../packaging/build_facts.sh"

fail() {
    echo "FAIL: $1"
    exit 1
}

# A check's last line, once it has checked everything: tests/run_check.sh
# passes a check only where it ends so.
passed() {
    echo "PASSED: $1"
}

# A step that cannot run here: skipped (status 77), or failed under CI,
# where everything it needs is installed.
cannot_check() {
    if [ "${CI:-}" = true ]; then
        fail "$1"
    fi
    echo "SKIPPED: $1"
    exit 77
}

# The path of the manual page that man finds for PROGRAM through PATH, with
# FOLDER first on it, as man-db does for ~/.local/bin or /usr/games.
# Usage: find_page FOLDER PROGRAM
find_page() {
    env -u MANPATH PATH="$1:/usr/bin:/bin" man -w "$2"
}

# The download name of the release that packaging/release.sh made into
# ZK_RELEASE_DIR: prints its path, or fails saying how to make one. The
# checks look only at what a release made, and build nothing of their own.
# Called as path=$(release_download NAME), so its failure is told on the
# error stream.
release_download() {
    local name=$1 folder=${ZK_RELEASE_DIR:-}
    if [ -z "$folder" ]; then
        fail "no release to look at for $name: make one with packaging/release.sh DIR,
then run ZK_RELEASE_DIR=DIR ctest --test-dir BUILD -L release (the test
presets release, windows-release and web-release look in build-release)" >&2
    fi
    [ -d "$folder" ] || fail "there is no release in $folder: make one there with packaging/release.sh $folder" >&2
    [ -f "$folder/$name" ] || fail "the release in $folder holds no $name" >&2
    echo "$(cd "$folder" && pwd)/$name"
}
