#!/usr/bin/env bash
# The manual pages as HTML, with the pictures of the real screens where the pages speak
# of them: scripts/make-manual.sh DIR
# Writes NAME.SECTION.html for each page of docs/man, index.html, manual.css and
# pictures/ (the pictures that scripts/make-pictures.sh draws) into DIR; fails on a page
# that does not render cleanly or a picture that is missing. Needs mandoc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:?usage: make-manual.sh DIR}" && cd "$1" && pwd)
command -v mandoc >/dev/null || { echo "make-manual: mandoc is not installed" >&2; exit 1; }

# Section of a page -> the pictures shown under its heading, with their captions.
figures() {
    case "$1" in
        util7d40.1:MENU)
            echo "menu.svg|The title panel under the menu bar"
            echo "popup.svg|A pop-up list of the VLIST dialog"
            echo "message.svg|A refusal in a message box"
            ;;
        util7d40.1:LISTING) echo "listing.svg|A listing from the menu, paused at a full screen" ;;
    esac
}

mkdir -p "$out/pictures"
cp "$root"/docs/pictures/*.svg "$out/pictures/"
cat >"$out/manual.css" <<'CSS'
body { font-family: sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em; }
table.head, table.foot { width: 100%; }
td.head-rtitle, td.foot-os { text-align: right; }
td.head-vol { text-align: center; }
h1.Sh { font-size: 1.1em; margin-top: 1.5em; }
dt { font-weight: bold; margin-top: 0.5em; }
pre { margin-left: 2em; }
a.permalink { color: inherit; text-decoration: none; }
figure { margin: 1em 0; }
figure img { width: 100%; max-width: 46em; }
figcaption { font-style: italic; font-size: 0.9em; }
CSS

pages=()
for page in "$root"/docs/man/*.[0-9]; do
    pages+=("$(basename "$page")")
done
((${#pages[@]})) || { echo "make-manual: no manual pages in docs/man" >&2; exit 1; }

for name in "${pages[@]}"; do
    html="$out/$name.html"
    warnings=$(mandoc -W warning -Thtml -Ostyle=manual.css "$root/docs/man/$name" 2>&1 >"$html") || true
    if [ -n "$warnings" ]; then
        echo "make-manual: $name does not render cleanly:" >&2
        echo "$warnings" >&2
        exit 1
    fi
    # Each page names the others in bold with their section: those become links.
    for other in "${pages[@]}"; do
        sed -i "s|<b>${other%.*}</b>(${other##*.})|<a href=\"$other.html\">&</a>|g" "$html"
    done
    for section in $(grep -o '<h1 class="Sh" id="[A-Z_]*"' "$html" | sed 's/.*id="\(.*\)"/\1/'); do
        block=""
        while IFS='|' read -r picture caption; do
            [ -f "$out/pictures/$picture" ] || {
                echo "make-manual: docs/pictures/$picture is missing" >&2
                exit 1
            }
            block+="<figure><img src=\"pictures/$picture\" alt=\"$caption\"/>"
            block+="<figcaption>$caption</figcaption></figure>"
        done < <(figures "$name:$section")
        [ -z "$block" ] && continue
        # Under the heading, which may run over two lines in mandoc's output.
        awk -v start="<h1 class=\"Sh\" id=\"$section\">" -v block="$block" '
            index($0, start) { inside = 1 }
            { print }
            inside && /<\/h1>/ { print block; inside = 0 }' "$html" >"$html.new"
        mv "$html.new" "$html"
    done
done

{
    echo '<!DOCTYPE html>'
    echo '<html><head><meta charset="utf-8"/><title>util7d40 manual</title>'
    echo '<link rel="stylesheet" href="manual.css" type="text/css"/></head><body>'
    echo '<h1>util7d40 manual pages</h1><ul>'
    for name in "${pages[@]}"; do
        summary=$(sed -n '/^\.SH NAME/{n;s/^[^ ]* \\- //;s/\\-/-/g;p;q}' "$root/docs/man/$name")
        echo "<li><a href=\"$name.html\">${name%.*}(${name##*.})</a>: $summary</li>"
    done
    echo '</ul></body></html>'
} >"$out/index.html"
