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
# own files, what a package build leaves or the test driver's npm packages:
# the sources as a clone has them.
copy_source_tree() {
    local from=$1 to=$2
    (cd "$from" && tar --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
        --exclude=./debian/zktools --exclude=./debian/.debhelper \
        --exclude=./tests/web/node_modules -cf - .) | tar -xf - -C "$to"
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

# Builds the target package of the build folder, which writes name there;
# then again from a copy of the sources in the folder copy (made by
# make_folder_for_other_user), later, under another umask and as the other
# user, with the preset and no tests; and fails unless both made the same
# bytes. Logs go to the folder work.
build_package_twice() {
    local build=$1 source_dir=$2 preset=$3 name=$4 work=$5 copy=$6
    (umask 022 && cmake --build "$build" --target package >"$work/first.log" 2>&1) ||
        { cat "$work/first.log"; fail "the target package failed"; }
    [ -f "$build/$name" ] || fail "the target package made no $name"
    copy_source_tree_for_other_user "$source_dir" "$copy"
    sleep 1
    if ! (umask 077 && cd "$copy" && run_as_other_user cmake --preset "$preset" -DZK_BUILD_TESTS=OFF &&
        run_as_other_user cmake --build --preset "$preset" --target package) >"$work/second.log" 2>&1; then
        tail -n 40 "$work/second.log"
        fail "the second build of $name failed"
    fi
    cmp "$build/$name" "$copy/build-$preset/$name" ||
        fail "two builds of the same sources made different files $name"
    echo "two builds of $name, the same bytes: passed"
}
