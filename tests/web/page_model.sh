#!/usr/bin/env bash
# Runs the page's model test (page_model.mjs) where node and the test
# packages are there: npm ci --prefix tests/web brings fast-check. With its
# fixed seeds it also holds what the runs reached against the reviewed list
# of blocks kept for defence (block_coverage.mjs, from node's own coverage).
# Usage: page_model.sh ZKRESET ZKCFG MAKE_SAMPLE_GAME
set -euo pipefail
here=$(dirname "$0")
source "$here/../check_support.sh"

command -v node >/dev/null 2>&1 || cannot_check "node is not installed: the page's model test cannot run"
[ -d "$here/node_modules/fast-check" ] ||
    cannot_check "fast-check is not installed: run npm ci --prefix tests/web"
if [ -n "${ZK_MODEL_SEED:-}${ZK_MODEL_ACTIONS:-}${ZK_MODEL_RUNS:-}" ]; then
    exec node "$here/page_model.mjs" "$@"
fi
coverage=$(mktemp -d)
trap 'rm -rf "$coverage"' EXIT
NODE_V8_COVERAGE=$coverage node "$here/page_model.mjs" "$@" | sed 's/^PASSED: /the model: /'
node "$here/block_coverage.mjs" "$coverage"
