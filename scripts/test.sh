#!/usr/bin/env bash
# Runs every test in both configurations: normal, then AddressSanitizer + UBSan.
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
exit $status
