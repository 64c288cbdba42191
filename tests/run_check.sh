#!/usr/bin/env bash
# Runs one check (a script, or any command) and passes it only where it ran
# to its end: status 0 and, as the last line of its standard output,
# "PASSED: " and what it checked, which each check prints as it ends. A
# check that stops early with status 0 prints no such line. Any other status
# is the check's own (77, a check that cannot run here, among them).
# Usage: run_check.sh COMMAND ARGUMENT...
set -uo pipefail

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" | tee "$output"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
last=$(tr -d '\r' <"$output" | awk 'NF { line = $0 } END { print line }')
case $last in
"PASSED: "*) exit 0 ;;
esac
echo "FAIL: the check ended with status 0 but did not reach its end: its last line is not \"PASSED: ...\""
exit 1
