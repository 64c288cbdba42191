#!/usr/bin/env bash
# Runs every fuzz target at once from its seed corpus, each one process,
# for a bounded time: SECONDS where each has a core of its own, longer
# where they share fewer cores, so that each gets about SECONDS of a core's
# time either way and no core waits idle. Any finding (a crash, a sanitizer
# report or a broken property) fails the run, and so does a target that ran
# no input; the input that caused a finding is kept in
# BUILD_DIR/fuzz-findings.
set -euo pipefail

build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
source_dir=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
targets=(map answer config)
cores=$(nproc)
[ "$cores" -le "${#targets[@]}" ] || cores=${#targets[@]}
run_for=$(((seconds * ${#targets[@]} + cores - 1) / cores))

# Fuzzes one target; its log is BUILD_DIR/fuzz-findings/fuzz_TARGET.log.
fuzz() {
    local target=$1 corpus scratch fuzzer_status=0
    corpus=$(mktemp -d)
    scratch=$(mktemp -d)
    TMPDIR="$scratch" "$build/fuzz/fuzz_$target" -max_total_time="$run_for" -max_len=20000 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/fuzz_$target-" \
        "$corpus" "$source_dir/corpus/$target" >"$findings/fuzz_$target.log" 2>&1 || fuzzer_status=$?
    rm -rf "$corpus" "$scratch"
    return "$fuzzer_status"
}

# Waits for one target's run to end and says how it ended.
declare -A target_of
status=0
report_one() {
    local ended ended_with=0 target units
    wait -n -p ended || ended_with=$?
    target=${target_of[$ended]}
    if [ "$ended_with" -ne 0 ]; then
        echo "fuzz_$target found a fault:"
        tail -n 40 "$findings/fuzz_$target.log"
        status=1
        return
    fi
    # A run that tried no input found nothing by looking at nothing.
    units=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' "$findings/fuzz_$target.log")
    if [ -z "$units" ] || [ "$units" -eq 0 ]; then
        echo "fuzz_$target ran no input:"
        tail -n 40 "$findings/fuzz_$target.log"
        status=1
        return
    fi
    echo "fuzz_$target: $units inputs"
}

echo "fuzzing ${#targets[@]} targets at once on $cores cores, $run_for seconds each"
for target in "${targets[@]}"; do
    fuzz "$target" &
    target_of[$!]=$target
done
for _ in "${targets[@]}"; do
    report_one
done
exit "$status"
