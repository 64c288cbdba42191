#!/usr/bin/env bash
# The manual pages must format without a single warning.
set -euo pipefail
if ! command -v groff >/dev/null 2>&1; then
    echo "groff is not installed: skipping the manual page check"
    exit 77
fi
status=0
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    if command -v mandoc >/dev/null 2>&1; then
        warnings+=$(mandoc -Tlint -W warning "$page" 2>&1 || true)
    fi
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
exit "$status"
