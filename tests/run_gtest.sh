#!/usr/bin/env bash
# Runs one GoogleTest test, through its emulator where it has one, and
# passes it only where the program ran that test to its end and said so: its
# own "[       OK ]" line for the test and "[  PASSED  ] 1 test." A program
# that ends early with status 0 (an exit in a test body or in a global
# set-up) prints neither. A skipped test passes here and is marked skipped
# by ctest. Everything the program prints is shown as it comes, a
# sanitizer's report after the result included, and a status other than 0
# is the test's. Called without --gtest_filter= (to list the tests), it only
# runs the program.
# Usage: run_gtest.sh [EMULATOR...] -- PROGRAM ARGUMENT...
set -uo pipefail

emulator=()
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    emulator+=("$1")
    shift
done
[ "$#" -gt 1 ] || {
    echo "usage: run_gtest.sh [EMULATOR...] -- PROGRAM ARGUMENT..." >&2
    exit 2
}
shift

test_name=""
for argument in "$@"; do
    case $argument in
    --gtest_filter=*) test_name=${argument#--gtest_filter=} ;;
    esac
done
[ -n "$test_name" ] || exec "${emulator[@]}" "$@"

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"${emulator[@]}" "$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"

# wine's programs end their lines with a carriage return.
lines=$(tr -d '\r' <"$output")
has_line() {
    grep -qF -x -e "$1" <<<"$lines"
}
starts_line() {
    awk -v start="$1" 'index($0, start) == 1 { found = 1 } END { exit !found }' <<<"$lines"
}
if starts_line "[  SKIPPED ] $test_name (" && ! starts_line "[       OK ] $test_name ("; then
    exit 0
fi
if starts_line "[       OK ] $test_name (" && has_line "[  PASSED  ] 1 test."; then
    exit 0
fi
echo "FAIL: $test_name ended with status 0 without running to its end: no \"[       OK ] $test_name\" and \"[  PASSED  ] 1 test.\""
exit 1
