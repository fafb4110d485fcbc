#!/usr/bin/env bash
# voltool export against cp, in paired runs on a volume of 1 GB of data (16 versions of
# 64 MB: 13 files, 3 of them with a second version, and one version shared): the
# export's time, the time cp takes to copy the volume's image file, and their ratio
# (cp / export: 1.00 is as fast as cp). Neither syncs its copy. Then the same for a
# volume of 100 000 versions of 200 bytes (export / cp: the aim is at most 5), with the
# time cp takes to copy the ISO image itself (its bytes at the copy rate).
# Usage: bench/export_bench.sh [BUILD_DIR]   (default: build; needs voltool,
# bench_volume_bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
built "$voltool" "$bench"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-5}

img=$work/v.img
"$voltool" create "$img" --capacity 2G --label BENCH
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/chunk"
for i in $(seq 1 13); do "$voltool" put "$img" "$work/chunk" "\\F$i.BIN" >/dev/null; done
for i in 1 2 3; do
    "$voltool" put --force "$img" "$work/chunk" "\\F$i.BIN" >/dev/null  # the same bytes again
done
"$voltool" share "$img" '\F4.BIN' '\F1.BIN' >/dev/null
rm -f "$work/chunk"
echo "image bytes:   $(stat -c %s "$img")"

exports=() copies=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/out.iso" "$work/copy.img"
    export_ns=$(timed "$voltool" export "$img" "$work/out.iso")
    copy_ns=$(timed cp "$img" "$work/copy.img")
    exports+=("$(ms "$export_ns")") copies+=("$(ms "$copy_ns")")
done
echo "iso bytes:     $(stat -c %s "$work/out.iso")"
e=$(median "${exports[@]}") c=$(median "${copies[@]}")
echo "export runs:   ${exports[*]} ms (median $e)"
echo "cp runs:       ${copies[*]} ms (median $c)"
echo "cp / export:   $(ratio "$c" "$e") (goal: at least 0.80)"

echo "== 100 000 versions of 200 bytes"
rm -f "$img" "$work/out.iso" "$work/copy.img"
"$bench" build "$img" 100000 1 200
echo "image bytes:   $(stat -c %s "$img")"
exports=() copies=() isocopies=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/out.iso" "$work/copy.img" "$work/copy.iso"
    export_ns=$(timed "$voltool" export "$img" "$work/out.iso")
    copy_ns=$(timed cp "$img" "$work/copy.img")
    iso_ns=$(timed cp "$work/out.iso" "$work/copy.iso")
    exports+=("$(ms "$export_ns")") copies+=("$(ms "$copy_ns")") isocopies+=("$(ms "$iso_ns")")
done
echo "iso bytes:     $(stat -c %s "$work/out.iso")"
e=$(median "${exports[@]}") c=$(median "${copies[@]}") k=$(median "${isocopies[@]}")
echo "export runs:   ${exports[*]} ms (median $e)"
echo "cp runs:       ${copies[*]} ms (median $c)"
echo "cp of the iso: ${isocopies[*]} ms (median $k)"
echo "export / cp:   $(ratio "$e" "$c") (aim: at most 5); export / cp of the iso: $(ratio "$e" "$k")"
