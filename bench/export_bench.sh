#!/usr/bin/env bash
# voltool export against cp, in paired runs on a volume of 1 GB of data (16 versions of
# 64 MB: 13 files, 3 of them with a second version, and one version shared): the
# export's time, the time cp takes to copy the volume's image file, and their ratio
# (cp / export: 1.00 is as fast as cp). Neither syncs its copy.
# Usage: bench/export_bench.sh [BUILD_DIR]   (default: build; needs voltool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
voltool=$build/voltool
[ -x "$voltool" ] || { echo "export_bench: $voltool not built" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/var/tmp}/export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-5}

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) / 1000000 }'; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }

img=$work/v.img
"$voltool" create "$img" --capacity 2G --label BENCH
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/chunk"
for i in $(seq 1 13); do "$voltool" put "$img" "$work/chunk" "\\F$i.BIN" >/dev/null; done
for i in 1 2 3; do
    "$voltool" put "$img" "$work/chunk" "\\F$i.BIN" >/dev/null
done
"$voltool" share "$img" '\F4.BIN' '\F1.BIN' >/dev/null
rm -f "$work/chunk"
echo "image bytes:   $(stat -c %s "$img")"

exports=() copies=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/out.iso" "$work/copy.img"
    t0=$(now); "$voltool" export "$img" "$work/out.iso"; t1=$(now)
    exports+=("$(ms "$t0" "$t1")")
    t0=$(now); cp "$img" "$work/copy.img"; t1=$(now)
    copies+=("$(ms "$t0" "$t1")")
done
echo "iso bytes:     $(stat -c %s "$work/out.iso")"
e=$(median "${exports[@]}") c=$(median "${copies[@]}")
echo "export runs:   ${exports[*]} ms (median $e)"
echo "cp runs:       ${copies[*]} ms (median $c)"
echo "cp / export:   $(awk -v a="$c" -v b="$e" 'BEGIN { printf "%.2f", a / b }') (goal: at least 0.80)"
