#!/usr/bin/env bash
# The README's examples, as a new user pastes them:
#   tests/readme/readme_examples_test.sh SOURCE-DIR BUILD-DIR
# The sh blocks of "Running it" run as written in a scratch directory that holds the
# build as build/ and a copy of the README; the listing shown there is the demo
# volume's; every DOS path in a command line is quoted for the shell.
set -euo pipefail
source=${1:?usage: readme_examples_test.sh SOURCE-DIR BUILD-DIR}
build=${2:?usage: readme_examples_test.sh SOURCE-DIR BUILD-DIR}
readme=$source/README.md
status=0
fail() {
    echo "FAIL $*"
    status=1
}

# The lines of the fenced blocks of kind $1 (sh, text) in the section "Running it".
blocks() {
    awk -v kind="$1" '
        /^## / { inside = ($0 == "## Running it") }
        !inside { next }
        /^```/ { if (open) { open = 0; take = 0 } else { open = 1; take = ($0 == "```" kind) }; next }
        take { print }
    ' "$readme"
}

# A new user's environment: no settings of the emulated PC.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep '^UTIL_' || true)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/checkout"
ln -s "$build" "$scratch/checkout/build"
cp "$readme" "$scratch/checkout/README.md"

examples=$(blocks sh)
if [ -z "$examples" ]; then
    fail "no sh example under Running it"
elif ! (cd "$scratch/checkout" && bash -e -c "$examples" </dev/null >"$scratch/out" 2>"$scratch/err"); then
    fail "the examples did not run:"
    cat "$scratch/err"
else
    for expected in 'Volume in drive E is MYDISC' 'Directory of E:\' 'README   TXT' 'File(s) '; do
        grep -qF -- "$expected" "$scratch/out" || fail "the listing lacks '$expected'"
    done
    [ -s "$scratch/err" ] && fail "the examples wrote to standard error: $(cat "$scratch/err")"
fi

# The listing shown is what the demo volume lists.
mkdir "$scratch/demo"
VOLTOOL="$build/voltool" bash "$source/scripts/make-demo-volume.sh" "$scratch/demo/optical.img" >/dev/null
printf 'drive C = .\noptical E = optical.img\n' >"$scratch/demo/machine.cfg"
(cd "$scratch/demo" && UTIL_MACHINE=machine.cfg "$build/util7d40" VLIST 'E:\REPORTS' </dev/null |
    sed 's/ *$//' >listing)
shown=$(blocks text)
[ -n "$shown" ] || fail "no listing under Running it"
while IFS= read -r line; do
    grep -qxF -- "$line" "$scratch/demo/listing" || fail "not what the demo volume lists: $line"
done <<<"$shown"

# Bash takes an unquoted backslash away: E:\ /P would reach the utility as "E: /P".
unquoted="(^|[^'[:alnum:]])[A-Za-z]:\\\\"
while IFS= read -r command; do
    fail "a DOS path not quoted in: $command"
done < <({ blocks sh; grep -oE '`(bash |build/|UTIL_)[^`]*`' "$readme"; } | grep -E "$unquoted" || true)

[ $status -eq 0 ] && echo "README examples ok"
exit $status
