#!/usr/bin/env bash
# lang/README.md's conversion recipe, as a translator pastes it:
#   tests/readme/lang_recipe_test.sh SOURCE-DIR
# A UTF-8 text converts to a code page 437 file with CR LF; a character that code page
# 437 lacks stops the recipe with an error and leaves the language file as it was.
set -euo pipefail
source=${1:?usage: lang_recipe_test.sh SOURCE-DIR}
status=0
fail() {
    echo "FAIL $*"
    status=1
}
recipe=$(grep -E '^    iconv -f UTF-8' "$source/lang/README.md" | sed 's/^    //')
[ -n "$recipe" ] || fail "lang/README.md has no recipe back to code page 437"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

printf 'Verzeichnis für\nDatenträger\n' >german.txt
if bash -e -c "$recipe" 2>err; then
    [ "$(od -An -tx1 german.lng | tr -d ' \n')" = "$(printf 'Verzeichnis f\x81r\r\nDatentr\x84ger\r\n' | od -An -tx1 | tr -d ' \n')" ] ||
        fail "the recipe wrote $(od -c german.lng)"
else
    fail "the recipe failed on code page 437 text: $(cat err)"
fi

printf 'the whole kept\r\n' >german.lng
printf 'Verzeichnis für\nÊtre\nmore lines\n' >german.txt
if bash -e -c "$recipe" 2>err; then
    fail "the recipe went on past Ê"
fi
[ "$(cat german.lng)" = "$(printf 'the whole kept\r')" ] || fail "german.lng changed: $(od -c german.lng)"

[ $status -eq 0 ] && echo "language file recipe ok"
exit $status
