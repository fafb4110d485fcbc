#!/usr/bin/env bash
# scripts/demo.sh installs and builds only what the demo runs, and lets the build show how
# far it is:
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

# The demo installs only what it builds and runs; the test command installs everything.
# Both say what they install: here with every package missing, and apt-get a stand-in
# that notes what it was asked for.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in dpkg-query apt-get sudo; do
    case $tool in
        dpkg-query) body='exit 1' ;;
        apt-get) body='[ "$1" = install ] && shift 3 && echo "$@" >>"$(dirname "$0")/asked"; exit 0' ;;
        sudo) body='exec "$@"' ;;
    esac
    printf '#!/bin/sh\n%s\n' "$body" >"$fake/$tool"
    chmod +x "$fake/$tool"
done
grep -q 'setup.sh" demo$' "$demo" || fail "scripts/demo.sh does not install for the demo only"
said=$(PATH="$fake:$PATH" bash "$source/scripts/setup.sh" demo)
asked=$(cat "$fake/asked")
[ "$said" = "setup: installing $asked" ] || fail "setup.sh demo installs '$asked' but says '$said'"
for needed in cmake ninja-build g++ libncurses-dev; do
    [[ " $asked " == *" $needed "* ]] || fail "the demo does not install $needed"
done
for unwanted in clang lintian 7zip dosbox libgtest-dev xorriso fuseiso tmux; do
    [[ " $asked " == *" $unwanted "* ]] && fail "the demo installs $unwanted, which only the tests need"
done
rm -f "$fake/asked"
said=$(PATH="$fake:$PATH" bash "$source/scripts/setup.sh")
for needed in libgtest-dev clang lintian 7zip dosbox; do
    grep -qw -- "$needed" "$fake/asked" || fail "the test setup does not install $needed"
    grep -qw -- "$needed" <<<"$said" || fail "the test setup does not say it installs $needed"
done
# What the demo installs configures and builds its targets: GoogleTest is not needed.
configured=$fake/build
if cmake -S "$source" -B "$configured" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    >"$fake/configure.log" 2>&1; then
    built=$(ninja -C "$configured" -t commands util7d40 voltool)
    grep -q voltool <<<"$built" || fail "without GoogleTest the demo's targets are not there"
else
    fail "without GoogleTest the build does not configure: $(tail -5 "$fake/configure.log")"
fi

[ $status -eq 0 ] && echo "demo build ok"
exit $status
