#!/usr/bin/env bash
# The manual pages must format without a single warning, by groff and by
# mandoc. A missing formatter skips the check, but fails it under CI=true,
# where both are installed.
set -euo pipefail
for tool in groff mandoc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: the manual pages cannot be checked"
        [ "${CI:-}" = true ] && exit 1
        exit 77
    fi
done
status=0
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    warnings+=$(mandoc -Tlint -W warning "$page" 2>&1 || true)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
exit "$status"
