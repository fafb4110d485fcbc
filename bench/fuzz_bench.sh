#!/usr/bin/env bash
# Inputs a second of every fuzz harness, on this machine (never a test): each runs from
# its seeds with a fixed random seed for SECONDS, in a scratch corpus, and the rate is
# set against the aim of 2 000 inputs a second (so that a campaign of 10 million inputs
# a harness fits in a night).
# Usage: bench/fuzz_bench.sh [BUILD_DIR [SECONDS]]   (default: build-fuzz, 20; needs
# scripts/build.sh fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh" "${1:-$root/build-fuzz}"
seconds=${2:-20}
aim=2000
built "$build/fuzz/fuzz_seeds"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/fuzz-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/fuzz/fuzz_seeds" "$work/seeds" "$root"

printf '%-16s %10s %10s  %s\n' harness inputs inputs/s "against $aim/s"
for harness in "$build"/fuzz/fuzz_*; do
    name=${harness##*/fuzz_}
    [ "$name" = seeds ] && continue
    mkdir "$work/$name"
    "$harness" -seed=1 -max_total_time="$seconds" -print_final_stats=1 \
        "$work/$name" "$work/seeds/$name" >"$work/$name.log" 2>&1 ||
        { echo "fuzz_bench: $name failed, see its log:" >&2; tail -20 "$work/$name.log" >&2; exit 1; }
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    rate=$((inputs / seconds))
    printf '%-16s %10s %10s  %s\n' "$name" "$inputs" "$rate" "$(ratio "$rate" "$aim")"
done
