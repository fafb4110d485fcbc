#!/usr/bin/env bash
# Every exit code the launcher and the program end with is listed in util7d40(1) and in
# the README, and so are the two details a user would otherwise not expect: the pause
# prompt without a blank line before it, and the highest version number.
#   tests/readme/exit_codes_test.sh SOURCE-DIR
set -euo pipefail
source=${1:?usage: exit_codes_test.sh SOURCE-DIR}
status=0
fail() {
    echo "FAIL $*"
    status=1
}

# The codes: the named exit codes of the program and the PC, the literal ones it ends
# with, and the launcher's.
codes=$( (grep -rhoE 'constexpr int k[A-Za-z]*Exit[A-Za-z]* = [0-9]+' "$source/src" "$source/pc" |
    sed 's/.*= //'
    grep -rhoE 'exitProgram\([0-9]+\)' "$source/src" "$source/pc" | tr -dc '0-9\n'
    grep -hoE 'return [0-9]+;' "$source/app/main.cpp" | tr -dc '0-9\n') | sort -nu)
[ -n "$codes" ] || fail "no exit code found in the sources"
manual=$(awk '/^\.SH / { inside = ($0 == ".SH EXIT STATUS") } inside' "$source/docs/man/util7d40.1")
readme=$(awk '/^Exit codes:/ { inside = 1 } inside && /^$/ { exit } inside' "$source/README.md")
[ -n "$readme" ] || fail "README: no paragraph of exit codes"
for code in $codes; do
    grep -qx "\.B $code" <<<"$manual" || fail "util7d40(1) does not list exit status $code"
    grep -qE "(^|[ ;(])$code( |$)" <<<"$readme" || fail "README does not list exit code $code"
done

# The highest version number a suffix takes, as the program checks it.
highest=$(sed -n 's/.*if (number > \([0-9]*\)) return 1;.*/\1/p' "$source/src/optical/paths.cpp")
[ -n "$highest" ] || fail "src/optical/paths.cpp: the bound of a version number is not found"
for document in "$source/docs/man/util7d40.1" "$source/README.md"; do
    grep -q "$highest" "$document" || fail "$document does not say that versions end at $highest"
    grep -qi 'no blank line\|without a blank line' "$document" ||
        fail "$document does not say the pause prompt has no blank line before it"
done
[ $status -eq 0 ] && echo "exit codes ok"
exit $status
