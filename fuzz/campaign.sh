#!/usr/bin/env bash
# A long fuzzing run over every harness, one after another (not part of the test suite):
#   fuzz/campaign.sh SECONDS_PER_HARNESS [BUILD_DIR [LIBFUZZER_OPTION...]]
#   fuzz/campaign.sh --inputs INPUTS_PER_HARNESS [BUILD_DIR [LIBFUZZER_OPTION...]]
# (BUILD_DIR: build-fuzz; options such as -entropic=0 go to every harness.) A night's
# campaign: --inputs 10000000.
# Each harness starts from its seeds and from what earlier campaigns found (kept in
# BUILD_DIR/fuzz/campaign/NAME/corpus); failing inputs are kept beside it as crash-*,
# leak-*, timeout-* or oom-*. A harness stops at its first failing input. At the end a
# table gives, per harness, the inputs run, inputs a second, libFuzzer's coverage (cov:
# edges, ft: features) and the failing inputs found. Exit status 1 when anything was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: campaign.sh SECONDS_PER_HARNESS | --inputs INPUTS_PER_HARNESS [BUILD_DIR [LIBFUZZER_OPTION...]]"
if [ "${1:-}" = --inputs ]; then
    shift
    limit=(-runs="${1:-}")
    what="${1:-} inputs"
else
    limit=(-max_total_time="${1:-}")
    what="${1:-} s"
fi
[[ ${1:-} =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
build=$(cd "${2:-$root/build-fuzz}" && pwd)
shift $(($# < 2 ? $# : 2))
harnesses=$(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' ! -name fuzz_seeds |
    sort)
[ -n "$harnesses" ] || { echo "campaign: no harnesses in $build/fuzz (scripts/build.sh fuzz)" >&2; exit 2; }
seeds=$build/fuzz/corpus
"$build/fuzz/fuzz_seeds" "$seeds" "$root"

rows=()
found=0
for harness in $harnesses; do
    name=${harness##*/fuzz_}
    work=$build/fuzz/campaign/$name
    mkdir -p "$work/corpus"
    touch "$work/.start"  # failing inputs of this run are newer
    echo "== $name: $what"
    status=0
    started=$(date +%s%N)
    "$harness" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
        -artifact_prefix="$work/" "$work/corpus" "$seeds/$name" >"$work/log" 2>&1 || status=$?
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log" | tail -1 || true)
    failing=$(find "$work" -maxdepth 1 -newer "$work/.start" \( -name 'crash-*' -o \
        -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
    count=$(printf '%s' "$failing" | grep -c . || true)
    ((count)) && found=1
    ((status && !count)) && { echo "$name: the harness failed (status $status), see $work/log"; found=1; }
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    rate=$((${inputs:-0} * 1000 / (elapsed_ms ? elapsed_ms : 1)))
    rows+=("$(printf '%-14s %12s %9s  %-22s %s' "$name" "${inputs:-?}" "$rate" "${coverage:-?}" \
        "$count")")
    for f in $failing; do rows+=("    $f"); done
done
echo
printf '%-14s %12s %9s  %-22s %s\n' harness inputs "inputs/s" coverage findings
printf '%s\n' "${rows[@]}"
exit $found
