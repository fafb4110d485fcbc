#!/usr/bin/env bash
# Runs every test in both configurations: normal, then AddressSanitizer + UBSan; then a
# short run of each fuzz harness, built with clang++ (skipped, with a line that says so,
# where clang++ is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
status=0
for kind in normal sanitize; do
    bash "$root/scripts/build.sh" "$kind"
    dir="$root/build"; [ "$kind" = sanitize ] && dir="$root/build-sanitize"
    echo "== tests ($kind)"
    UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=1
done
if command -v clang++ >/dev/null; then
    bash "$root/scripts/build.sh" fuzz
    echo "== fuzz harnesses (short runs)"
    ctest --test-dir "$root/build-fuzz" --output-on-failure -j "$(nproc)" -L fuzz || status=1
else
    echo "== fuzz harnesses: skipped, clang++ is not installed (scripts/setup.sh installs it)"
fi
exit $status
