#!/usr/bin/env bash
# Drives zkcfg in a real terminal, as a player would: waits for the prompt,
# types answers, reads the screen, and checks what ZK.CFG holds afterwards.
# Usage: zkcfg_terminal_test.sh [EMULATOR...] ZKCFG
set -euo pipefail

command=$(printf '%q ' "$@")
if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: the terminal test cannot run"
    [ "${CI:-}" = true ] && exit 1 # CI installs it
    exit 77
fi

game=$(mktemp -d)
socket="zkcfg-test-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$game"' EXIT

fail() {
    echo "FAIL: $1"
    echo "--- screen ---"
    screen
    exit 1
}

screen() {
    tmux -L "$socket" capture-pane -p -t zk -S - -E -
}

# Waits until the screen matches the extended regular expression.
wait_for() {
    for _ in $(seq 1 100); do
        if screen | grep -Eq -- "$1"; then
            return 0
        fi
        sleep 0.1
    done
    fail "the screen never showed: $1"
}

count_prompts() {
    screen | grep -c '^option:' || true
}

printf '\001\000\001\001' >"$game/ZK.CFG"
tmux -L "$socket" -f /dev/null new-session -d -s zk -x 80 -y 60 \
    "cd '$game' && $command; echo \"[exit \$?]\"; sleep 60"

# The prompt is on the screen, waiting, before anything is typed.
wait_for '^option: ?$' # capture-pane trims the blank after the colon
screen | grep -q '^1 - DISABLE the MIDI music$' || fail "MIDI music should be on"
screen | grep -q '^2 - ENABLE the Autosave$' || fail "autosave should be off"
screen | grep -q '^3 - DISABLE the Frame Limiter$' || fail "the frame limiter should be on"
[ "$(count_prompts)" -eq 1 ] || fail "one menu expected before any answer"

tmux -L "$socket" send-keys -t zk '2' Enter
wait_for '^2 - DISABLE the Autosave$'
screen | grep -q '^option: 2$' || fail "the answer should be typed on the prompt's line"
[ "$(count_prompts)" -eq 2 ] || fail "the menu should come once more after a toggle"

tmux -L "$socket" send-keys -t zk '1' Enter
wait_for '^1 - ENABLE the MIDI music$'
tmux -L "$socket" send-keys -t zk '4' Enter
wait_for '^\[exit 0\]$'

saved=$(od -An -tx1 "$game/ZK.CFG" | tr -d ' \n')
[ "$saved" = "00010101" ] || fail "ZK.CFG holds $saved, expected 00010101"
echo "zkcfg in a terminal: passed"
