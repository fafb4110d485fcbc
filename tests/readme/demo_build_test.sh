#!/usr/bin/env bash
# scripts/demo.sh builds only what the demo runs, and lets the build show how far it is:
#   tests/readme/demo_build_test.sh SOURCE-DIR BUILD-DIR
# What its targets need, from scratch, is asked of the build tool, not timed.
set -euo pipefail
source=${1:?usage: demo_build_test.sh SOURCE-DIR BUILD-DIR}
build=${2:?usage: demo_build_test.sh SOURCE-DIR BUILD-DIR}
demo=$source/scripts/demo.sh
status=0
fail() {
    echo "FAIL $*"
    status=1
}

targets=$(sed -n 's/^demo_targets="\(.*\)"$/\1/p' "$demo")
[ -n "$targets" ] || fail "scripts/demo.sh names no demo_targets"
for needed in util7d40 voltool; do
    [[ " $targets " == *" $needed "* ]] || fail "the demo does not build $needed"
done
# shellcheck disable=SC2086 # one word a target
commands=$(ninja -C "$build" -t commands $targets)
for unwanted in '/tests/' '/bench/' '/fuzz/' '_tests' 'util7d40_dos_image' 'langtool'; do
    if grep -qF -- "$unwanted" <<<"$commands"; then
        fail "the demo's build reaches $unwanted: $(grep -F -- "$unwanted" <<<"$commands" | head -1)"
    fi
done
grep -q 'build.sh" normal \$demo_targets$' "$demo" ||
    fail "scripts/demo.sh does not build \$demo_targets with its progress shown"

[ $status -eq 0 ] && echo "demo build ok"
exit $status
