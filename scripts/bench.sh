#!/usr/bin/env bash
# Runs the benchmarks on the optimised build (the normal configuration of
# scripts/build.sh, or BUILD_DIR). Benchmarks are never part of the test suite.
# Each line below builds what one benchmark needs and runs it; a failure is reported
# and the other benchmarks still run. Usage: scripts/bench.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
status=0

# bench NAME "TARGETS" COMMAND...: builds TARGETS, then runs COMMAND.
bench() {
    local name=$1 targets=$2
    shift 2
    echo "== $name"
    # shellcheck disable=SC2086  # TARGETS is a list
    if ! cmake --build "$build" --target $targets -j "$(nproc)" >/dev/null || ! "$@"; then
        echo "bench: $name failed" >&2
        status=1
    fi
}

bench machine "voltool" bash "$root/bench/machine_limits.sh"
bench vlist "bench_vlist_bench util7d40" "$build/bench/bench_vlist_bench" "$build/util7d40"
bench volume "bench_volume_bench voltool" bash "$root/bench/volume_bench.sh" "$build"
bench history "bench_volume_bench voltool" bash "$root/bench/history_bench.sh" "$build"
bench export "bench_volume_bench voltool" bash "$root/bench/export_bench.sh" "$build"
bench mount "bench_volume_bench bench_passthrough_fs voltool" bash "$root/bench/mount_bench.sh" "$build"
bench prompt "bench_prompt_typing" "$build/bench/bench_prompt_typing" 40
bench promote "bench_promote_bench util7d40" "$build/bench/bench_promote_bench" "$build/util7d40"
bench promote-copy "util7d40 voltool" bash "$root/bench/promote_copy_bench.sh" "$build"

# The fuzz harnesses' rates, from their own clang build (build-fuzz/).
echo "== fuzz"
if ! command -v clang++ >/dev/null; then
    echo "bench: fuzz skipped, clang++ is not installed (scripts/setup.sh installs it)"
elif ! bash "$root/scripts/build.sh" fuzz >/dev/null || ! bash "$root/bench/fuzz_bench.sh"; then
    echo "bench: fuzz failed" >&2
    status=1
fi

exit $status
