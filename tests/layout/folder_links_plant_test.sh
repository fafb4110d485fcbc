#!/usr/bin/env bash
# The layers hold: an include planted across each boundary in a copy of the tree makes
# folder_links_test.sh fail and name it, and the copy as it is passes.
# tests/layout/folder_links_plant_test.sh SOURCE-DIR
set -euo pipefail
root=${1:?usage: folder_links_plant_test.sh SOURCE-DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in common volume pc src tools app; do cp -r "$root/$folder" "$work/"; done
bash "$here/folder_links_test.sh" "$work" >/dev/null || {
    echo "FAIL the copy of the tree does not pass as it is"
    exit 1
}

# file to plant into | the include planted
plants=(
    'tools/voltool/session.cpp|pc/machine.h'
    'tools/iso9660/writer.cpp|pc/terminal/terminal.h'
    'tools/voltool/session.cpp|control/program.h'
    'tools/langtool/main.cpp|messages/dos_error.h'
    'volume/store.cpp|pc/machine.h'
    'volume/store.cpp|tools/voltool/session.h'
    'common/cp437.cpp|volume/volume.h'
    'pc/machine.cpp|tools/voltool/session.h'
    'pc/machine.cpp|control/program.h'
    'src/screen/keys.cpp|control/program.h'
    'src/messages/catalogue.cpp|optical/paths.h'
    'src/optical/paths.cpp|pc/machine.h'
    'app/main.cpp|tools/voltool/session.h'
    'src/platform/dos_driver/resident_index.cpp|volume/store.h'
    'src/platform/dos_driver/resident_index.cpp|pc/machine.h'
    'src/platform/dos_driver/resident_index.cpp|common/crc32c.h'
)
status=0
for plant in "${plants[@]}"; do
    file=${plant%%|*} header=${plant##*|}
    if [ ! -f "$work/$file" ]; then
        echo "FAIL no $file to plant into (the list needs updating)"
        status=1
        continue
    fi
    cp "$work/$file" "$work/$file.kept"
    printf '#include "%s"\n' "$header" >>"$work/$file"
    if out=$(bash "$here/folder_links_test.sh" "$work"); then
        echo "FAIL $file including $header passed"
        status=1
    elif ! grep -qF "$file includes $header" <<<"$out"; then
        echo "FAIL $file including $header was not named: $out"
        status=1
    fi
    mv "$work/$file.kept" "$work/$file"
done
[ $status -eq 0 ] && echo "every planted include was found"
exit $status
