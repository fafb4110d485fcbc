#!/usr/bin/env bash
# Starts the utility on the demo machine: scripts/demo.sh [ARGUMENTS...]; without
# arguments it opens the interactive menu.
# The demo machine has C: on build/demo/c and the optical drive E: on a volume image
# with a few files, several versions, a directory, a shared and an incomplete version.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only what the demo runs: it installs cmake, ninja-build, g++ and libncurses-dev where
# they are missing (saying so), and builds the utility and voltool; the tests, benchmarks
# and the DOS executable, and what they need, are scripts/test.sh's. The build shows how
# far it is.
demo_targets="util7d40 voltool"
bash "$root/scripts/setup.sh" demo
echo "demo: building $demo_targets (the first time takes a few minutes)..."
# shellcheck disable=SC2086 # one word a target
bash "$root/scripts/build.sh" normal $demo_targets
demo="$root/build/demo"
mkdir -p "$demo/c"
if [ ! -e "$demo/optical.img" ]; then
    echo "demo: making the demo volume"
    VOLTOOL="$root/build/voltool" bash "$root/scripts/make-demo-volume.sh" "$demo/optical.img" >/dev/null
fi
cat >"$demo/machine.cfg" <<CFG
# The demo machine (see docs/machine.md).
drive C = c
optical E = optical.img
current-drive = C
CFG
export UTIL_MACHINE="$demo/machine.cfg"
# Without arguments the utility starts its interactive menu.
exec "$root/build/util7d40" "$@"
