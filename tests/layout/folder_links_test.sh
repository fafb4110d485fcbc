#!/usr/bin/env bash
# The program's folders include only what their place in the layout allows: the platform
# is the floor and the only door to the emulated PC; nothing reaches up into control.
# tests/layout/folder_links_test.sh SOURCE-DIR
set -euo pipefail
src=${1:?usage: folder_links_test.sh SOURCE-DIR}/src
declare -A allowed=(
    [platform]="platform pc"
    [screen]="screen platform messages control/request_state.h"
    [messages]="messages platform screen"
    [optical]="optical platform screen messages control"
    [control]="control platform screen messages optical"
)
status=0
for folder in "${!allowed[@]}"; do
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
        header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        # A folder, or one header of it (the menu's loop resets the request before each key).
        if ! grep -qxF -- "$target" <<<"${allowed[$folder]// /$'\n'}" &&
            ! grep -qxF -- "$header" <<<"${allowed[$folder]// /$'\n'}"; then
            echo "FAIL $file includes $target/: $folder may include only ${allowed[$folder]}"
            status=1
        fi
    done < <(grep -rHE '^#include "[^/"]+/' "$src/$folder" || true)
done
# Host headers stay out of the program above the platform.
while IFS= read -r line; do
    echo "FAIL host header: $line"
    status=1
done < <(grep -rHE '^#include <(unistd|fcntl|termios|signal|sys/|pthread|ncurses|curses)' \
    "$src/control" "$src/screen" "$src/messages" "$src/optical" || true)
[ $status -eq 0 ] && echo "folder links ok"
exit $status
