#!/usr/bin/env bash
# The README's pictures are what the program draws today: they are made again from the
# running program and must equal the committed ones.
# tests/pictures/pictures_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source=$(cd "${1:?usage: pictures_test.sh SOURCE-DIR BUILD-DIR}" && pwd)
build=$(cd "${2:?usage: pictures_test.sh SOURCE-DIR BUILD-DIR}" && pwd)
if ! command -v tmux >/dev/null; then
    echo "tmux is not installed: the pictures cannot be made"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
UTIL_PROGRAM="$build/util7d40" VOLTOOL="$build/voltool" \
    bash "$source/scripts/make-pictures.sh" "$work"
status=0
for name in menu popup listing message; do
    if ! cmp -s "$work/$name.svg" "$source/docs/pictures/$name.svg"; then
        echo "FAIL $name.svg differs from docs/pictures/$name.svg (run scripts/make-pictures.sh docs/pictures)"
        status=1
    else
        echo "ok   $name.svg"
    fi
done
exit $status
