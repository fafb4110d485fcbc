#!/usr/bin/env bash
# The examples of docs/machine.md (its commands and its sample machine file), of the
# manual pages and of the README's PROMOTE on the demo machine, OPINIT, ERADICATE and
# translation, as a user pastes them, in the order they are written:
#   tests/readme/document_examples_test.sh SOURCE-DIR BUILD-DIR
# machine.md's first example runs in an empty directory on the default machine;
# voltool(1)'s examples make archive.img (from a budget.txt of the user's), and
# util7d40(1)'s run on that image after them. The built programs come first in PATH.
set -euo pipefail
source=${1:?usage: document_examples_test.sh SOURCE-DIR BUILD-DIR}
build=${2:?usage: document_examples_test.sh SOURCE-DIR BUILD-DIR}
status=0
fail() {
    echo "FAIL $*"
    status=1
}

# The first indented block of a Markdown file.
firstIndentedBlock() {
    awk '/^    / { print substr($0, 5); found = 1; next } found { exit }' "$1"
}
# The .EX/.EE blocks under EXAMPLES of a manual page, with roff's escapes undone.
manualExamples() {
    awk '/^\.SH / { inside = ($0 == ".SH EXAMPLES") } inside && /^\.EX/ { take = 1; next }
         /^\.EE/ { take = 0 } take' "$1" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g'
}
# Runs the lines of $2 with bash -e in directory $1; the output in $1/out.
runExamples() {
    if ! (cd "$1" && bash -e -c "$2" </dev/null >out 2>err); then
        fail "$3: the examples did not run:"
        cat "$1/err" "$1/out"
        return 1
    fi
}

while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep '^UTIL_' || true)
export PATH="$build:$PATH"
scratch=$(mktemp -d)
# An example that failed between voltool(1)'s mount and umount must not leave the mount
# and its server behind.
cleanup() {
    awk -v under="$scratch/" 'index($5, under) == 1 { print $5 }' /proc/self/mountinfo |
        while IFS= read -r mounted; do
            "$build/voltool" umount "$mounted" >/dev/null 2>&1 || umount -l "$mounted" 2>/dev/null || true
        done
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir "$scratch/machine"
if runExamples "$scratch/machine" "$(firstIndentedBlock "$source/docs/machine.md")" machine.md; then
    grep -qF 'NOTES    TXT' "$scratch/machine/out" || fail "machine.md: the listing lacks NOTES.TXT"
    cmp -s "$scratch/machine/notes.txt" "$scratch/machine/notes.bak" ||
        fail "machine.md: notes.bak is not the version promoted"
fi

mkdir "$scratch/manual"
printf 'Budget 1987: 1200\n' >"$scratch/manual/budget.txt"
examples="$(manualExamples "$source/docs/man/voltool.1")
$(manualExamples "$source/docs/man/util7d40.1")"
[ -n "$(manualExamples "$source/docs/man/util7d40.1")" ] || fail "util7d40(1) has no example"
if runExamples "$scratch/manual" "$examples" "voltool(1), util7d40(1)"; then
    grep -qF intact "$scratch/manual/out" || fail "voltool(1): the check did not say intact"
    cmp -s "$scratch/manual/budget.txt" "$scratch/manual/budget.old" ||
        fail "util7d40(1): budget.old is not version 1"
fi

# The README's PROMOTE on the demo machine, through scripts/demo.sh as written (its
# installing and building left out: the built programs are there): the listing it shows
# is what the volume lists, and the copy out holds version 2.
section() {
    awk -v name="$1" '/^## / { inside = ($0 == "## " name) } inside' "$source/README.md"
}
checkout=$scratch/checkout
mkdir -p "$checkout/scripts" "$checkout/build"
ln -s "$build/util7d40" "$build/voltool" "$checkout/build/"
cp "$source/scripts/demo.sh" "$source/scripts/make-demo-volume.sh" "$checkout/scripts/"
printf 'exit 0\n' >"$checkout/scripts/setup.sh"
printf 'exit 0\n' >"$checkout/scripts/build.sh"
promote=$(section "PROMOTE on the demo machine")
commands=$(sed -n 's/^    \(bash scripts\/demo.sh .*\)/\1/p' <<<"$promote")
[ -n "$commands" ] || fail "README: no demo command under PROMOTE on the demo machine"
if runExamples "$checkout" "$commands" "README, PROMOTE on the demo machine"; then
    sed 's/ *$//' "$checkout/out" >"$checkout/listed"
    while IFS= read -r line; do
        grep -qxF -- "$line" "$checkout/listed" || fail "README: not what the demo lists: $line"
    done < <(sed -n 's/^    \( *BUDGET   TXT .*\| \{19\}[0-9].*\)$/\1/p' <<<"$promote" | sed 's/ *$//')
    [ "$(cat "$checkout/build/demo/c/budget.txt")" = "$(\
        "$build/voltool" get "$checkout/build/demo/optical.img" '\REPORTS\BUDGET.TXT[2]' -)" ] ||
        fail "README: build/demo/c/budget.txt is not version 2"
fi

# The README's OPINIT examples, in a fresh directory: with nothing configured, then on an
# image of voltool's; without a terminal the success ends the run with exit code 0.
mkdir -p "$scratch/opinit"
ln -s "$checkout/build" "$scratch/opinit/build"
commands=$(section "Initialising a volume (OPINIT)" | sed -n 's/^    \(\(build\/\|UTIL_\).*\)/\1/p')
[ -n "$commands" ] || fail "README: no example under Initialising a volume (OPINIT)"
if runExamples "$scratch/opinit" "$commands" "README, Initialising a volume (OPINIT)"; then
    grep -qxF 'Volume MYLABEL' "$scratch/opinit/out" || fail "README: optical.img is not MYLABEL"
    "$build/voltool" list "$scratch/opinit/blank.img" | grep -qxF 'Volume MYLABEL' ||
        fail "README: blank.img is not MYLABEL"
fi

# machine.md's sample machine file, saved as written, and the commands after it: the
# machine starts, OPINIT makes its image and VLIST lists the volume; the error it shows
# for a country it does not know has the form the page shows.
sampleBlock() {
    sed -n '/^### The file/,/^### Environment/p' "$source/docs/machine.md" |
        awk -v want="$1" '/^    / { if (!inside) { inside = 1; ++n } if (n == want) print substr($0, 5); next }
            { inside = 0 }'
}
mkdir -p "$scratch/sample"
sampleBlock 1 >"$scratch/sample/demo.cfg"
grep -q '^optical E' "$scratch/sample/demo.cfg" || fail "machine.md: no sample machine file"
if runExamples "$scratch/sample" "$(sampleBlock 2)" "machine.md, the sample machine"; then
    grep -qi 'Volume in drive E is DEMO' "$scratch/sample/out" ||
        fail "machine.md: the sample machine's volume is not listed: $(cat "$scratch/sample/out")"
fi
sed -i 's/^country = de/country = atlantis/' "$scratch/sample/demo.cfg"
expected=$(sed -n 's/^    \(util7d40: machine configuration: demo.cfg:\)[0-9]*\(: country: .*\) (\.\.\.)$/\1N\2/p' \
    "$source/docs/machine.md")
said=$(cd "$scratch/sample" && UTIL_MACHINE=demo.cfg util7d40 VLIST 'E:\' </dev/null 2>&1 >/dev/null |
    head -1 | sed 's/demo.cfg:[0-9]*:/demo.cfg:N:/; s/ (.*)$//') || true
[ -n "$expected" ] && [ "$said" = "$expected" ] ||
    fail "machine.md: the error for an unknown country is '$said', the page shows '$expected'"

# The README's ERADICATE on the demo machine (after its PROMOTE above): Y answers the
# question at the keyboard, here from a pipe; the listing then has no BUDGET.TXT, and the
# piped example erases NOTES.TXT's newest version.
erase=$(section "Erasing versions (ERADICATE)")
commands=$(sed -n 's/^    \(\(echo y | \)\{0,1\}bash scripts\/demo.sh .*\)/\1/p' <<<"$erase" |
    sed '1s/^bash/echo y | bash/')
[ "$(wc -l <<<"$commands")" -eq 3 ] || fail "README: not the three ERADICATE examples: $commands"
notes_before=$("$build/voltool" list "$checkout/build/demo/optical.img" '\NOTES.TXT' | grep -c '\[')
if runExamples "$checkout" "$commands" "README, Erasing versions (ERADICATE)"; then
    grep -q 'BUDGET' "$checkout/out" && fail "README: BUDGET.TXT is still listed after ERADICATE /ALL"
    notes_after=$("$build/voltool" list "$checkout/build/demo/optical.img" '\NOTES.TXT' 2>/dev/null | grep -c '\[' || true)
    [ "$notes_after" -eq $((notes_before - 1)) ] || fail "README: NOTES.TXT did not lose its newest version"
fi

# The README's translation, in a home of its own: the copy speaks German, the build's
# program is untouched.
mkdir -p "$scratch/translate/home"
ln -s "$build" "$scratch/translate/build"
ln -s "$source/lang" "$scratch/translate/lang"
commands=$(section "Translating the program" | sed -n 's/^    \(\(mkdir\|\.\/\|UTIL_\).*\)/\1/p')
[ "$(wc -l <<<"$commands")" -eq 3 ] || fail "README: not the three translation lines: $commands"
before=$(md5sum <"$build/util7d40")
(cd "$scratch/translate" && HOME="$scratch/translate/home" bash -c "$commands" </dev/null >out 2>&1) || true
grep -q 'translating' "$scratch/translate/out" || fail "README: /nls did not say translating"
grep -qi 'treiber' "$scratch/translate/out" || fail "README: the copy does not speak German: $(cat "$scratch/translate/out")"
[ "$(md5sum <"$build/util7d40")" = "$before" ] || fail "README: the build's own program was changed"

[ $status -eq 0 ] && echo "document examples ok"
exit $status
