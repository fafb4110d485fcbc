#!/usr/bin/env bash
# The HTML manual builds: every page, rendered cleanly, with every picture of the
# screens shown and every link and picture it names at hand.
# tests/packaging/manual_html_test.sh SOURCE-DIR
set -euo pipefail
root=${1:?usage: manual_html_test.sh SOURCE-DIR}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
fail() {
    echo "FAIL $*"
    status=1
}

bash "$root/scripts/make-manual.sh" "$out" || { echo "FAIL make-manual.sh"; exit 1; }

for page in "$root"/docs/man/*.[0-9]; do
    name=$(basename "$page")
    [ -s "$out/$name.html" ] || fail "$name: no HTML page"
    grep -q "href=\"$name.html\"" "$out/index.html" || fail "index.html does not list $name"
done
for picture in "$root"/docs/pictures/*.svg; do
    name=$(basename "$picture")
    grep -q "<img src=\"pictures/$name\"" "$out"/*.html || fail "no page shows $name"
    cmp -s "$picture" "$out/pictures/$name" || fail "pictures/$name is not docs/pictures/$name"
done
# What a page names must be there: pictures, other pages, the style sheet.
for html in "$out"/*.html; do
    for target in $(grep -o '\(src\|href\)="[^"#:]*"' "$html" | sed 's/.*="\(.*\)"/\1/'); do
        [ -f "$out/$target" ] || fail "$(basename "$html") names $target, which is missing"
    done
done
# The pictures stand in the sections that speak of those screens.
section_of() {
    awk -v pic="pictures/$2" '/<h1 class="Sh" id="/ { match($0, /id="[A-Z_]*"/); id = substr($0, RSTART + 4, RLENGTH - 5) }
        index($0, pic) { print id; exit }' "$out/$1"
}
[ "$(section_of util7d40.1.html menu.svg)" = MENU ] || fail "menu.svg is not under MENU"
[ "$(section_of util7d40.1.html listing.svg)" = LISTING ] || fail "listing.svg is not under LISTING"
[ "$(grep -o '<img ' "$out/util7d40.1.html" | wc -l)" -eq 4 ] || fail "util7d40.1.html shows a picture twice"
[ $status = 0 ] && echo "ok   the HTML manual of $(ls "$root"/docs/man/*.[0-9] | wc -l) pages"
exit $status
