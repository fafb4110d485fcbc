#!/usr/bin/env bash
# A volume's history and its seal, on this machine:
#  - voltool log of an image of 1 000 000 versions (100 000 files x 10): time and peak
#    memory, in words and as JSON (aim: 1.0 s and 64 MiB);
#  - voltool verify of an image of SIZE MiB (default 512) of random data, its seal made
#    first, against sha256sum of the image: paired runs, median of each, and the ratio
#    (verify must reach at least 0.8 of sha256sum's speed);
#  - the peak memory of verify, on the intact image and when a byte near its end is
#    changed (the records are then walked to name the record that differs).
# Usage: bench/history_bench.sh [BUILD_DIR] [SIZE_MIB]
# (needs bench_volume_bench, and voltool built with libcrypto)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
mib=${2:-512}
built "$bench" "$voltool"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/history-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=5

# Peak resident memory (MiB) of a command; its exit status is ignored.
peak() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 || true
        tail -n 1 "$work/rss" | awk '{ printf "%.1f", $1 / 1024 }'
    else
        echo "n/a (no /usr/bin/time)"
    fi
}

echo "== log: 1 000 000 versions (100 000 files x 10)"
"$bench" build "$work/log.img" 100000 10 0
"$voltool" log "$work/log.img" >/dev/null
for format in words json; do
    option=()
    [ $format = json ] && option=(--json)
    times=()
    for ((i = 0; i < runs; i++)); do
        times+=("$(timed "$voltool" log "$work/log.img" "${option[@]}")")
    done
    echo "log ($format, median of $runs):   $(ms "$(median "${times[@]}")") ms, $("$voltool" log "$work/log.img" "${option[@]}" | wc -l) lines, peak $(peak "$voltool" log "$work/log.img" "${option[@]}") MiB"
done
rm -f "$work/log.img"

echo "== seal: verify against sha256sum of the same bytes"
image=$work/sealed.img
"$voltool" create "$image" --capacity $(((mib + 64) * 1024 * 1024)) --init
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/data.bin"
"$voltool" put "$image" "$work/data.bin" '\DATA.BIN' >/dev/null
rm -f "$work/data.bin"
seal=$("$voltool" seal "$image")
echo "image bytes:                  $(stat -c %s "$image")"
echo "seal:                         $seal"

# Warm the page cache for both, then alternate them so that both see the same machine.
"$voltool" verify "$image" "$seal" >/dev/null
sha256sum "$image" >/dev/null
verify_ns=() sum_ns=()
for ((i = 0; i < runs; i++)); do
    verify_ns+=("$(timed "$voltool" verify "$image" "$seal")")
    sum_ns+=("$(timed sha256sum "$image")")
done
v=$(median "${verify_ns[@]}")
s=$(median "${sum_ns[@]}")
echo "voltool verify (median of $runs): $(ms "$v") ms"
echo "sha256sum (median of $runs):      $(ms "$s") ms"
echo "verify speed / sha256sum speed: $(ratio "$s" "$v") (goal: at least 0.80)"
echo "verify peak resident:         $(peak "$voltool" verify "$image" "$seal") MiB"

# A byte of the data changed near the end: the digest fails and the records are walked.
size=$(stat -c %s "$image")
printf '\x5a' | dd of="$image" bs=1 seek=$((size - 1000)) conv=notrunc status=none
t0=$(now)
"$voltool" verify "$image" "$seal" 2>"$work/err" && { echo "history_bench: the change was not found" >&2; exit 1; }
t1=$(now)
echo "verify naming the change:     $(ms $((t1 - t0))) ms: $(cat "$work/err")"
echo "its peak resident:            $(peak "$voltool" verify "$image" "$seal") MiB"
