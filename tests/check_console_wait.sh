#!/usr/bin/env bash
# A Windows program waits for Enter before it ends only in a console window
# of its own, as a double-click gives it: wine started from a terminal (a
# tmux pane here) gives it one. Started by cmd /c, whose console it shares,
# or with standard input redirected, it ends at once. And zkcfg, saving in
# a console of its own, prints the wait's line after its menu and waits:
# that line, as the run shows it, is what the players' texts quote
# (check_texts.py holds them against it).
# Usage: check_console_wait.sh WINE PROGRAM.EXE ZKCFG.EXE
set -euo pipefail
source "$(dirname "$0")/check_support.sh"

wine=$1
program=$(realpath "$2")
zkcfg=$(realpath "$3")
command -v tmux >/dev/null 2>&1 || cannot_check "tmux is not installed: no terminal for wine"
# One tmux server for each run, each on a socket of its own in this check's
# scratch folder: a socket named by -L would stay behind in the system's
# tmux folder after kill-server.
work=$(mktemp -d)
runs=0
socket=""
stop_terminal() {
    [ -z "$socket" ] || tmux -S "$socket" kill-server >/dev/null 2>&1 || true
}
trap 'stop_terminal; rm -rf "$work"' EXIT
TIME_LIMIT=120

screen() {
    tmux -S "$socket" capture-pane -p -t zk -S - -E - 2>&1
}
shows() {
    grep -qxF -- "$1" <<<"$(screen)"
}
# Polls until the screen shows one of the lines given; the time limit is
# the only bound.
wait_for() {
    local line
    while true; do
        for line in "$@"; do
            shows "$line" && return 0
        done
        [ "$SECONDS" -lt "$TIME_LIMIT" ] || fail "the screen never showed \"$1\":
$(screen)"
        sleep 0.05
    done
}
# Runs the shell command in a fresh terminal, its exit status shown after it.
start() {
    stop_terminal
    runs=$((runs + 1))
    socket="$work/tmux-$runs.sock"
    tmux -S "$socket" -f /dev/null new-session -d -s zk -x 100 -y 30 -c "$work" \
        "$1; echo \"[exit \$?]\"; sleep $((TIME_LIMIT + 60))"
}

# zkcfg's save in a console of its own: the menu, 4, then the wait's line,
# and the settings saved before it (the defaults, with no ZK.CFG there).
start "$(printf '%q' "$wine") $(printf '%q' "$zkcfg")"
# The answer is typed once the prompt shows (the pane drops its trailing
# blank): typed earlier, the console may take it before the program reads.
wait_for "option:"
tmux -S "$socket" send-keys -t zk 4 Enter
# The lines zkcfg printed after the answer (the answer's own echo and the
# exit status left out), once one shows.
after_answer() {
    screen | awk '/^option:/ { on = 1; next } on && NF' | grep -vx -e '4' -e '\[exit [0-9]*\]' || true
}
# Taken once it shows and stays the same for a second: wine's console may
# draw a line in pieces.
PROMPT=""
while [ -z "$PROMPT" ] || [ "$PROMPT" != "$(after_answer | head -n 1)" ]; do
    [ "$SECONDS" -lt "$TIME_LIMIT" ] || fail "zkcfg showed nothing after its save:
$(screen)"
    PROMPT=$(after_answer | head -n 1)
    sleep 1
done
[ "$(od -An -tx1 "$work/ZK.CFG" | tr -d ' \n')" = 01000100 ] ||
    fail "zkcfg saved $(od -An -tx1 "$work/ZK.CFG" 2>&1) before its wait"
sleep 2
! shows "[exit 0]" || fail "zkcfg ended after its save without waiting for Enter"
tmux -S "$socket" send-keys -t zk Enter
wait_for "[exit 0]"
echo "zkcfg saving in its own console: \"$PROMPT\", then waits for Enter: passed"

version_line="$(basename "$program" .exe) (zktools) $(project_version "$(dirname "$0")/..")"
start "$(printf '%q' "$wine") $(printf '%q' "$program") --version"
wait_for "$PROMPT"
shows "$version_line" || fail "the version should come before the wait"
# Still waiting a moment later: a program that printed the prompt and
# ended would show its exit status by then.
sleep 2
! shows "[exit 0]" || fail "the program ended without waiting for Enter"
tmux -S "$socket" send-keys -t zk Enter
wait_for "[exit 0]"
echo "its own console: waits for Enter: passed"

windows_path="Z:${program//\//\\}"
for how in "cmd /c $(printf '%q' "$windows_path") --version" \
    "$(printf '%q' "$program") --version </dev/null"; do
    start "$(printf '%q' "$wine") $how"
    wait_for "[exit 0]" "$PROMPT"
    shows "$version_line" || fail "no version line from: $how"
    ! shows "$PROMPT" || fail "waited for Enter when started by: $how"
    echo "started by $how: ends at once: passed"
done

# What the players' texts quote of the wait, held against this run.
echo "zkcfg saving in a window of its own, after its answer | $PROMPT" >"$work/facts.txt"
/usr/bin/python3 "$(dirname "$0")/check_texts.py" check windows "$(dirname "$0")/.." "$work/facts.txt" |
    sed 's/^PASSED: /the texts: /'
passed "a console of its own waits for Enter, after a save of zkcfg too; started by cmd /c or with input redirected, it ends at once; the texts quote its wait's line"
