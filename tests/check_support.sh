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

# The second build of a download runs as another user, as reprotest varies
# it, so that nothing of the builder's own (user and group ids in a ZIP's
# extra fields or a tar entry's owner) can pass unseen: nobody, where this
# run is root and can switch users. Elsewhere the build runs as this user,
# saying so; under CI=true, which runs as root, that is a failure.
OTHER_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
can_switch_user() {
    [ "$(id -u)" -eq 0 ] && "${OTHER_USER[@]}" true 2>/dev/null
}

# Makes a folder under /var/tmp that the other user owns, for a copy of the
# sources to build: TMPDIR may be a folder that user cannot enter. Prints
# its path; the caller removes it.
make_folder_for_other_user() {
    local folder
    folder=$(mktemp -d -p /var/tmp zktools-other-user.XXXXXXXX)
    chmod 755 "$folder"
    if can_switch_user; then
        chown nobody:nogroup "$folder"
    fi
    echo "$folder"
}

# Copies the sources into folder and hands them to the other user.
copy_source_tree_for_other_user() {
    copy_source_tree "$1" "$2"
    if can_switch_user; then
        chown -R nobody:nogroup "$2"
    fi
}

# Runs a command as the other user where this run can switch to it.
run_as_other_user() {
    if can_switch_user; then
        HOME=/nonexistent "${OTHER_USER[@]}" "$@"
    elif [ "${CI:-}" = true ]; then
        fail "the second build must run as another user: run as root with a working setpriv"
    else
        echo "note: not root, so the second build runs as this user" >&2
        "$@"
    fi
}
