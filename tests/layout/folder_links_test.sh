#!/usr/bin/env bash
# Every folder includes only what its place in the layers allows. From the floor up:
# common/ (what several layers use), volume/ (the store), pc/ (the emulated PC), src/ (the
# program, whose platform/ is the only door to the PC and whose control/ nothing reaches
# up into; the DOS executable's resident driver in src/platform/dos_driver/ builds the
# store's format from volume/format.h), tools/ (over volume/ and common/, never the PC
# or the program, but for langtool's reading of the catalogue the program keeps), app/
# (the launcher).
# tests/layout/folder_links_test.sh SOURCE-DIR
set -euo pipefail
root=${1:?usage: folder_links_test.sh SOURCE-DIR}

# What a quoted include names: the folder under the root it reaches ("pc", "volume", ...),
# or, for the program's own folders, which the program's targets include from src/,
# "src/NAME". A header without a folder is the including folder's own.
target_of() {
    local header=$1 first=${1%%/*}
    case $first in
        control | screen | messages | optical | platform) echo "src/$first" ;;
        "$header") echo "." ;;
        *) echo "$first" ;;
    esac
}

# folder (as a path under the root) -> what it may include: folders, or single headers
# (a path with a file name) of a folder it may not include otherwise.
declare -A allowed=(
    [common]="common"
    [volume]="volume common"
    [pc]="pc volume common"
    [src/platform]="src/platform pc"
    # The DOS executable's resident driver writes the store's format from the store's own
    # numbers and the shared checksum core: headers that need no more than <cstdint>.
    [src/platform/dos_driver]="src/platform volume/format.h common/byte_order.h common/crc32c_core.h
        common/version_cursor.h"
    # The menu's loop resets the request before each key.
    [src/screen]="src/screen src/platform src/messages control/request_state.h"
    [src/messages]="src/messages src/platform src/screen"
    [src/optical]="src/optical src/platform src/screen src/messages src/control"
    [src/control]="src/control src/platform src/screen src/messages src/optical"
    [tools/voltool]="tools volume common"
    [tools/iso9660]="tools volume common"
    # langtool reads a built program's catalogue by the program's own rules.
    [tools/langtool]="tools common messages/catalogue.h messages/language_file.h"
    [app]="app src/control src/platform pc common"
)

status=0
check_folder() {
    local folder=$1 rules
    rules=" $(tr -s ' \n' '  ' <<<"${allowed[$1]}") "
    [ -d "$root/$folder" ] || return 0
    while IFS= read -r line; do
        local file=${line%%:*}
        local header
        header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        local target
        target=$(target_of "$header")
        [ "$target" = . ] && continue
        if [[ $rules == *" $target "* || $rules == *" $header "* ]]; then
            continue
        fi
        echo "FAIL $file includes $header: $folder may include only ${allowed[$folder]}"
        status=1
    done < <(grep -rHE '^#include "' "$root/$folder" --include='*.cpp' --include='*.h' \
        $(own_subfolders "$folder") || true)
}
# --exclude-dir options for the subfolders of `folder` that have rules of their own.
own_subfolders() {
    local other
    for other in "${!allowed[@]}"; do
        [[ $other == "$1"/* ]] && echo "--exclude-dir=${other#"$1"/}"
    done
}
for folder in "${!allowed[@]}"; do check_folder "$folder"; done

# Host headers stay out of the program above the platform.
while IFS= read -r line; do
    echo "FAIL host header: $line"
    status=1
done < <(grep -rHE '^#include <(unistd|fcntl|termios|signal|sys/|pthread|ncurses|curses)' \
    "$root/src/control" "$root/src/screen" "$root/src/messages" "$root/src/optical" || true)
[ $status -eq 0 ] && echo "folder links ok"
exit $status
