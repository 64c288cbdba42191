# What the check scripts share; sourced by them, not run on its own. With
# it come project_version and release_epoch, as the packaging scripts have
# them.
source "$(dirname "${BASH_SOURCE[0]}")/../packaging/build_facts.sh"

fail() {
    echo "FAIL: $1"
    exit 1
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

# Copies the source tree at from into the folder to, without builds, git's
# own files or what a package build leaves: the sources as a clone has them.
copy_source_tree() {
    local from=$1 to=$2
    (cd "$from" && tar --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
        --exclude=./debian/zktools --exclude=./debian/.debhelper -cf - .) | tar -xf - -C "$to"
}
