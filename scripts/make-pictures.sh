#!/usr/bin/env bash
# Pictures of the real screens for the README and the manual, drawn from the emulated
# video memory of the running program on the demo volume: scripts/make-pictures.sh DIR
# Writes menu.svg, popup.svg, listing.svg and message.svg into DIR; fails when the program
# cannot be pictured. Needs tmux and a build (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:?usage: make-pictures.sh DIR}" && cd "$1" && pwd)
program=${UTIL_PROGRAM:-$root/build/util7d40}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
work=$(mktemp -d)
session="pictures-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/c"
VOLTOOL=${VOLTOOL:-$root/build/voltool} bash "$root/scripts/make-demo-volume.sh" \
    "$work/optical.img" >/dev/null
cat >"$work/machine.cfg" <<CFG
drive C = c
optical E = optical.img
clock = 1987-03-20 10:00:00
text-rows = 25
picture = screen.svg
CFG

# Waits until the screen shows every text given.
await() {
    for _ in $(seq 1 400); do
        local all=1
        for text in "$@"; do
            grep -qF -- "$text" "$work/screen.svg" 2>/dev/null || all=0
        done
        [ $all = 1 ] && return 0
        sleep 0.05
    done
    echo "make-pictures: the screen never showed: $*" >&2
    tmux capture-pane -p -t "$session" >&2 || true
    exit 1
}
# Waits for the texts, then keeps a copy of the screen as NAME.svg.
keep() {
    local name=$1
    shift
    await "$@"
    cp "$work/screen.svg" "$out/$name.svg"
}
keys() { tmux send-keys -t "$session" "$@"; }

tmux new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "UTIL_MACHINE=machine.cfg LANG=C.UTF-8 '$program'; sleep 2"
keep menu "Ziriror Irur Azivurove" "Initialize the optical disk."
keys v
keep popup "Hold the display when the screen is full."
keys n
await "Display the file name and count(s) of versions."
keys n
await "Enter the filename to list"
keys 'e:\reports' Enter
keep listing "bytes free" "Press any key to continue..."
keys x
await "Ziriror Irur Azivurove" "Display a directory of versions of files."
keys e
await "Eradicate the latest version of this file."
keys Enter
await "Enter the filename to eradicate"
keys 'e:\nodir\a.dat' Enter
keep message "Path not found." "Press any key to continue..."
keys x
await "Ziriror Irur Azivurove" "Permanently erase a file."
keys q
