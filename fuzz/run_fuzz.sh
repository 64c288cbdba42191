#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus, as many
# targets at a time as there are cores (each is one process on one core, so
# each gets the same time as when run alone). Any finding (a crash, a
# sanitizer report or a broken property) fails the run; the input that
# caused it is kept in BUILD_DIR/fuzz-findings.
set -euo pipefail

build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
source_dir=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"

# Fuzzes one target; its log is BUILD_DIR/fuzz-findings/fuzz_TARGET.log.
fuzz() {
    local target=$1 corpus scratch fuzzer_status=0
    corpus=$(mktemp -d)
    scratch=$(mktemp -d)
    TMPDIR="$scratch" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=20000 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/fuzz_$target-" \
        "$corpus" "$source_dir/corpus/$target" >"$findings/fuzz_$target.log" 2>&1 || fuzzer_status=$?
    rm -rf "$corpus" "$scratch"
    return "$fuzzer_status"
}

# Waits for one target's run to end and says how it ended.
declare -A target_of
status=0
report_one() {
    local ended ended_with=0 target
    wait -n -p ended || ended_with=$?
    target=${target_of[$ended]}
    if [ "$ended_with" -ne 0 ]; then
        echo "fuzz_$target found a fault:"
        tail -n 40 "$findings/fuzz_$target.log"
        status=1
    else
        echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$findings/fuzz_$target.log" || true)"
    fi
}

running=0
for target in map answer config; do
    if [ "$running" -ge "$(nproc)" ]; then
        report_one
        running=$((running - 1))
    fi
    echo "fuzz_$target: $seconds seconds"
    fuzz "$target" &
    target_of[$!]=$target
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    report_one
    running=$((running - 1))
done
exit "$status"
