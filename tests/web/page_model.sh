#!/usr/bin/env bash
# Runs the page's model test (page_model.mjs) where node and the test
# packages are there: npm ci --prefix tests/web brings fast-check.
# Usage: page_model.sh ZKRESET ZKCFG MAKE_SAMPLE_GAME
set -euo pipefail
here=$(dirname "$0")
source "$here/../check_support.sh"

command -v node >/dev/null 2>&1 || cannot_check "node is not installed: the page's model test cannot run"
[ -d "$here/node_modules/fast-check" ] ||
    cannot_check "fast-check is not installed: run npm ci --prefix tests/web"
exec node "$here/page_model.mjs" "$@"
