#!/usr/bin/env bash
# Volume store against the host, on this machine, in one run:
#  - mount of one file of 1 and of 3 versions of 1 GB, against `cat` of the image: a
#    mount reads the records, not the data, so its time does not grow with the bytes;
#  - mount of 1 000 000 versions (100 000 files x 10 versions): time, the memory the
#    mounted volume holds and the process's peak;
#  - mount and full listing of an image of 100 000 versions (10 000 files x 10 versions)
#    against `ls -l` of a host directory of 100 000 files;
#  - putting a 100 MB file onto a volume (voltool put, one fdatasync at the commit)
#    against `cp` of it, with and without a sync of the copy.
# Usage: bench/volume_bench.sh [BUILD_DIR]   (default: build; needs bench_volume_bench, voltool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
built "$bench" "$voltool"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/volume-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=5

# The median of $runs timings (ms) of a command; a setup command runs before each, untimed.
median_ms() {
    local setup=$1; shift
    local times=()
    for ((i = 0; i < runs; i++)); do
        eval "$setup"
        times+=("$(timed "$@")")
    done
    ms "$(median "${times[@]}")"
}
value() { sed -n "s/^$1 //p"; }

echo "== mount: versions of 1 GB (the data is skipped, the records are read)"
for n in 1 3; do
    "$bench" large "$work/large.img" "$n" 1024
    cat "$work/large.img" >/dev/null  # the page cache holds it, as for the mount
    large=$("$bench" mount "$work/large.img" "$runs")
    cat_ms=$(median_ms : cat "$work/large.img")
    echo "$n x 1 GB: image $(stat -c %s "$work/large.img") bytes; mount $(value mount_ms <<<"$large") ms" \
        "($(value mount_cpu_ms <<<"$large") ms of processor time); cat of the image $cat_ms ms"
    rm -f "$work/large.img"
done

echo "== mount: 1 000 000 versions (100 000 files x 10)"
"$bench" build "$work/million.img" 100000 10
big=$("$bench" mount "$work/million.img" "$runs")
echo "image bytes:                $(stat -c %s "$work/million.img")"
echo "mount (index built):        $(value mount_ms <<<"$big") ms ($(value mount_cpu_ms <<<"$big") ms of processor time)"
echo "memory the volume holds:    $(value held_mib <<<"$big") MiB"
echo "peak resident (process):    $(value peak_rss_mib <<<"$big") MiB"
rm -f "$work/million.img"

echo "== listing: 100 000 versions (10 000 files x 10) against ls -l of 100 000 files"
"$bench" build "$work/list.img" 10000 10
mkdir "$work/host"
"$bench" hostdir "$work/host" 100000
ls -l "$work/host" >/dev/null  # warm the caches, as the image is warm
store=$("$bench" mount "$work/list.img" "$runs")
mount_ms=$(value mount_ms <<<"$store")
list_ms=$(value list_ms <<<"$store")
ls_ms=$(median_ms : ls -l "$work/host")
tool_ms=$(median_ms : "$voltool" list "$work/list.img")
echo "image bytes:                $(stat -c %s "$work/list.img")"
echo "mount (index built):        $mount_ms ms"
echo "listing every version:      $list_ms ms"
echo "mount + listing:            $(awk -v a="$mount_ms" -v b="$list_ms" 'BEGIN { print a + b }') ms"
echo "voltool list (whole run):   $tool_ms ms"
echo "ls -l of 100 000 files:     $ls_ms ms"
echo "mount + listing / ls -l:    $(ratio "$(awk -v a="$mount_ms" -v b="$list_ms" 'BEGIN { print a + b }')" "$ls_ms")"

echo "== append: a 100 MB file"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/big.bin"
put=$("$bench" append "$work/put.img" "$work/big.bin" "$runs")
put_ms=$(value put_ms <<<"$put")
nosync_ms=$(value put_nosync_ms <<<"$put")
tool_put_ms=$(median_ms 'rm -f "$work/put.img"; "$voltool" create "$work/put.img" --capacity 1073741824 --init' \
    "$voltool" put "$work/put.img" "$work/big.bin" '\BIG.BIN')
cp_ms=$(median_ms 'rm -f "$work/copy.bin"' cp "$work/big.bin" "$work/copy.bin")
cp_sync() { cp "$1" "$2" && sync --data "$2"; }
cp_sync_ms=$(median_ms 'rm -f "$work/copy.bin"' cp_sync "$work/big.bin" "$work/copy.bin")
echo "store put, synced at commit:   $put_ms ms"
echo "store put, syncs skipped:      $nosync_ms ms"
echo "voltool put (whole run):       $tool_put_ms ms"
echo "cp:                            $cp_ms ms"
echo "cp, then sync of the copy:     $cp_sync_ms ms"
echo "put (no sync) / cp:            $(ratio "$nosync_ms" "$cp_ms")"
echo "put (synced) / cp + sync:      $(ratio "$put_ms" "$cp_sync_ms")"
