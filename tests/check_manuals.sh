#!/usr/bin/env bash
# The manual pages must format without a single warning, by groff and by
# mandoc, and carry the project's version in their .TH lines. A missing
# formatter skips the check, but fails it under CI=true, where both are
# installed.
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

version=$(project_version "$(dirname "$0")/..")
for tool in groff mandoc; do
    command -v "$tool" >/dev/null 2>&1 || cannot_check "$tool is not installed: the manual pages cannot be checked"
done
status=0
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    warnings+=$(mandoc -Tlint -W warning "$page" 2>&1 || true)
    if ! grep -q "^\.TH .* \"zktools $version\" " <<<"$(head -n 1 "$page")"; then
        warnings+="the .TH line does not carry the version $version"
    fi
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
[ "$status" -eq 0 ] || exit 1
passed "$# manual pages format without a warning by groff and mandoc, each with version $version"
