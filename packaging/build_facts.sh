# What the packaging scripts and their checks read off the sources; sourced
# by them, not run on its own.

# The project's version, from the CMakeLists.txt of the source tree at dir.
project_version() {
    sed -n 's/^project(zktools VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

# The time that every entry of a download is dated at, in seconds:
# SOURCE_DATE_EPOCH when it is set, else the newest entry of the source
# tree's debian/changelog. Fails when neither gives one.
release_epoch() {
    local epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$1/debian/changelog" -STimestamp)}
    if ! [[ $epoch =~ ^[0-9]+$ ]]; then
        echo "${0##*/}: no epoch to date the downloads' entries: \"$epoch\"" >&2
        return 1
    fi
    echo "$epoch"
}

# A manual page of the source tree as plain text, as man shows it on a
# terminal but without bold or underline (mandoc strikes a letter over
# itself, or over _, for those): for the downloads that carry no man.
# Usage: manual_text PAGE >TEXT
manual_text() {
    if ! command -v mandoc >/dev/null 2>&1; then
        echo "${0##*/}: mandoc is needed for the manual as text (package mandoc)" >&2
        return 1
    fi
    mandoc -T ascii "$1" | sed 's/.\x08//g'
}

# Writes both manual pages of the source tree as text into FOLDER, as
# zkreset.txt and zkcfg.txt, each of mode 0644 whatever the umask, with
# Windows line ends where the third word is crlf.
# Usage: write_manual_texts SOURCE_DIR FOLDER [crlf]
write_manual_texts() {
    local page text line_end='s/$//'
    if [ "${3:-}" = crlf ]; then
        line_end='s/$/\r/'
    fi
    for page in reset/zkreset.6 config/zkcfg.6; do
        text="$2/$(basename "$page" .6).txt"
        manual_text "$1/$page" | sed "$line_end" >"$text"
        chmod 0644 "$text"
    done
}
