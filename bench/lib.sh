# shellcheck shell=bash
# What the benchmark scripts share; each sets root (the source tree) and sources it
# (. "$root/bench/lib.sh"), none runs it.

# The build directory (the script's first argument, else build/) and the programs in it.
# shellcheck disable=SC2034  # for the scripts
{
    build=${1:-$root/build}
    voltool=$build/voltool
    bench=$build/bench/bench_volume_bench
}

# built FILE...: unless every FILE is an executable, says which is not built and exits 2.
built() {
    local file
    for file in "$@"; do
        [ -x "$file" ] || { echo "$(basename "$0" .sh): $file not built" >&2; exit 2; }
    done
}

# The clock, in nanoseconds.
now() { date +%s%N; }
# Nanoseconds as milliseconds, to a tenth.
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
# The middle one of the numbers given (of an even count, the upper of the two).
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
# a / b, to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Nanoseconds one run of a command takes, its output discarded; its failure is returned.
timed() {
    local t0
    t0=$(now)
    "$@" >/dev/null || return
    echo $(($(now) - t0))
}
