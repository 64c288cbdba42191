#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus. Any finding
# (a crash, a sanitizer report or a broken property) fails the run; the
# input that caused it is kept in BUILD_DIR/fuzz-findings.
set -euo pipefail

build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
source_dir=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"

status=0
for target in map answer config; do
    corpus=$(mktemp -d)
    scratch=$(mktemp -d)
    echo "fuzz_$target: $seconds seconds"
    if ! TMPDIR="$scratch" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=20000 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/fuzz_$target-" \
        "$corpus" "$source_dir/corpus/$target" >"$findings/fuzz_$target.log" 2>&1; then
        echo "fuzz_$target found a fault:"
        tail -n 40 "$findings/fuzz_$target.log"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$findings/fuzz_$target.log" || true
    fi
    rm -rf "$corpus" "$scratch"
done
exit "$status"
