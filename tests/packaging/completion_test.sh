#!/usr/bin/env bash
# The bash completion of voltool and util7d40, driven as bash's programmable completion
# drives it (COMP_WORDS, COMP_CWORD, the function that `complete -p` names):
#   tests/packaging/completion_test.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
source=${1:?usage: completion_test.sh SOURCE-DIR BUILD-DIR}
build=$(cd "${2:?usage: completion_test.sh SOURCE-DIR BUILD-DIR}" && pwd)
source=$(cd "$source" && pwd)
status=0
fail() {
    echo "FAIL $*"
    status=1
}
export PATH="$build:$PATH"
# shellcheck source=/dev/null
source "$source/completion/voltool"
# shellcheck source=/dev/null
source "$source/completion/util7d40"

# Completes the line "$@" (its last word being completed) with the function bash would
# call; the candidates, one a line.
completions() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p "$1" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect "WHAT" "CANDIDATES" WORDS...: the candidates, space-separated, exactly.
expect() {
    local what=$1 wanted=$2
    shift 2
    local got
    got=$(completions "$@" | paste -sd' ')
    [ "$got" = "$wanted" ] || fail "$what: '$*' completes to '$got', not '$wanted'"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
voltool create a.img --init >/dev/null
voltool mkdir a.img '\DOCS' >/dev/null
echo one | voltool put a.img - '\DOCS\ONE.TXT' >/dev/null
echo other | voltool put a.img - '\DOCS\OTHER.TXT' >/dev/null
echo top | voltool put a.img - '\TOP.TXT' >/dev/null
echo two | voltool put a.img - '\TOP.TXT' >/dev/null
touch notes.txt b.img
mkdir sub

expect "commands" "put" voltool pu
expect "commands after --wait" "list log" voltool --wait 3 l
expect "global options" "--help --version --wait" voltool --
expect "a command's options" "--json" voltool list a.img --j
expect "options of put" "--force" voltool put --f
expect "images by their suffix, and directories" "a.img b.img sub" voltool list ""
expect "no value after --wait" "" voltool list --wait ""
expect "volume paths from the root" "\\DOCS\\ \\TOP.TXT" voltool get a.img "'\\"
expect "volume paths in a directory" "\\DOCS\\ONE.TXT \\DOCS\\OTHER.TXT" voltool get a.img "'\\DOCS\\"
expect "after a directory bash closed the quote of" "\\DOCS\\ONE.TXT \\DOCS\\OTHER.TXT" \
    voltool get a.img "'\\DOCS\\'"
expect "in either case" "\\DOCS\\ONE.TXT" voltool get a.img "'\\docs\\on"
expect "with slashes" "/DOCS/ONE.TXT /DOCS/OTHER.TXT" voltool list a.img /DOCS/
expect "after options and their values" "\\DOCS\\ONE.TXT \\DOCS\\OTHER.TXT" \
    voltool --wait 1 log --json a.img "'\\DOCS\\"
expect "the host file of put" "notes.txt" voltool put a.img not
expect "the volume path of put" "\\TOP.TXT" voltool put a.img notes.txt "'\\T"
expect "nothing for a seal" "" voltool verify a.img ""
expect "util7d40's commands" "VLIST" util7d40 vl
expect "util7d40's switches" "/NOCOUNT /P" util7d40 VLIST 'E:\' /
expect "util7d40's options" "--help --version" util7d40 --
[ $status -eq 0 ] && echo "completion ok"
exit $status
