#!/usr/bin/env bash
# Drives zkcfg in a real terminal, as a player would: waits for the prompt,
# types answers, reads the screen, and checks what ZK.CFG holds afterwards.
# Usage: zkcfg_terminal_test.sh [EMULATOR...] ZKCFG
set -euo pipefail

# The program under test runs with what the environment preloads (a build
# under faketime preloads libfaketime); the terminal, the test's own tool,
# runs without it: under libfaketime, tmux's server aborts at its start in a
# package build under reprotest.
preloaded=${LD_PRELOAD:-}
command=$(printf '%q ' "$@")
if [ -n "$preloaded" ]; then
    command="env LD_PRELOAD=$(printf '%q' "$preloaded") $command"
fi
if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: the terminal test cannot run"
    [ "${CI:-}" = true ] && exit 1 # CI installs it
    exit 77
fi

work=$(mktemp -d)
game="$work/game"
mkdir "$game"
# The terminal's server runs in the foreground, a child of this script, on a
# socket of its own: what becomes of it is this test's to see, and no server
# is ever started behind its back.
socket="$work/tmux.sock"
terminal() {
    env -u LD_PRELOAD tmux -N -S "$socket" "$@"
}
env -u LD_PRELOAD tmux -D -S "$socket" -f /dev/null </dev/null >"$work/server.log" 2>&1 &
server=$!
trap 'terminal kill-server >/dev/null 2>&1 || true; wait "$server" || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $1"
    echo "--- screen ---"
    screen
    if ! kill -0 "$server" 2>/dev/null; then
        wait "$server" && status=0 || status=$?
        echo "--- the terminal's server ended with status $status ---"
        cat "$work/server.log"
    fi
    exit 1
}

screen() {
    terminal capture-pane -p -t zk -S - -E - 2>&1
}

# Polls until the command succeeds; the test's time limit is the only bound,
# so a slow or loaded machine only takes longer.
TIME_LIMIT=120
wait_until() {
    local what=$1
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$TIME_LIMIT" ] || fail "the screen never showed $what"
        sleep 0.05
    done
}

shows() {
    grep -Eq -- "$1" <<<"$(screen)"
}

count_prompts() {
    screen | grep -c '^option:' || true
}

shows_prompts() {
    [ "$(count_prompts)" -eq "$1" ]
}

wait_until "the terminal's server" test -S "$socket"
printf '\001\000\001\001' >"$game/ZK.CFG"
terminal new-session -d -s zk -x 80 -y 60 \
    "cd '$game' && $command; echo \"[exit \$?]\"; sleep $((TIME_LIMIT + 60))" ||
    fail "the terminal could not start its session"

# The prompt is on the screen, waiting, before anything is typed; the menu
# lines come before it.
wait_until "the first prompt" shows '^option: ?$' # capture-pane trims the blank after the colon
shows '^1 - DISABLE the MIDI music$' || fail "MIDI music should be on"
shows '^2 - ENABLE the Autosave$' || fail "autosave should be off"
shows '^3 - DISABLE the Frame Limiter$' || fail "the frame limiter should be on"
shows_prompts 1 || fail "one menu expected before any answer"

# Each answer brings the whole menu again, its prompt last.
terminal send-keys -t zk '2' Enter
wait_until "a second prompt" shows_prompts 2
shows '^2 - DISABLE the Autosave$' || fail "autosave should be on after the toggle"
shows '^option: 2$' || fail "the answer should be typed on the prompt's line"

terminal send-keys -t zk '1' Enter
wait_until "a third prompt" shows_prompts 3
shows '^1 - ENABLE the MIDI music$' || fail "MIDI music should be off after the toggle"
terminal send-keys -t zk '4' Enter
wait_until "the exit status" shows '^\[exit 0\]$'

saved=$(od -An -tx1 "$game/ZK.CFG" | tr -d ' \n')
[ "$saved" = "00010101" ] || fail "ZK.CFG holds $saved, expected 00010101"
echo "PASSED: zkcfg in a terminal: every switch, Save & Quit, the file it wrote"
