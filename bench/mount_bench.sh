#!/usr/bin/env bash
# voltool mount against the host, on this machine, in paired runs (never a test):
#  - `ls -l` of a mounted directory of 100 000 versions (10 000 files x 10 versions, so
#    110 000 names) against `ls -l` of a host directory of 100 000 files: the first
#    listing after the mount (nothing cached by the kernel yet) and a repeated one;
#  - `cat` of a 1 GB version against `cat` of the same bytes as a host file, both read
#    from the page cache: the first read after the mount, and a repeated one; then the
#    same with both files dropped from the page cache first; and the same reads through
#    bench_passthrough_fs, a FUSE file system that checks nothing (the floor of FUSE);
#  - the mount's peak resident memory after `ls -lR` of 1 000 000 versions (100 000 files
#    x 10), against the mount alone, and the time of that listing.
# Needs /dev/fuse and the right to mount (root, or fusermount3).
# Usage: bench/mount_bench.sh [BUILD_DIR]   (default: build; needs bench_volume_bench,
# voltool, bench_passthrough_fs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
built "$bench" "$voltool"
[ -w /dev/fuse ] || { echo "mount_bench: /dev/fuse is missing: nothing can be mounted" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/var/tmp}/mount-bench.XXXXXX")
mnt=$work/mnt
mkdir "$mnt"
cleanup() {
    "$voltool" umount "$mnt" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
runs=5

# compare NAME IMAGE MOUNTED-COMMAND HOST-COMMAND [BEFORE]: paired runs, each on a fresh
# mount (first) and again on the same mount (repeated), against the host command;
# BEFORE runs ahead of the host command and ahead of the first mounted one.
# MOUNT (default: voltool mount IMAGE) and UNMOUNT serve the mounted command.
compare() {
    local name=$1 image=$2 mounted=$3 hostcmd=$4 before=${5:-true}
    local first=() again=() host=()
    for ((i = 0; i < runs; i++)); do
        ${MOUNT:-"$voltool" mount "$image"} "$mnt"
        bash -c "$before"
        host+=("$(timed bash -c "$hostcmd")")
        bash -c "$before"
        first+=("$(timed bash -c "$mounted")")
        again+=("$(timed bash -c "$mounted")")
        ${UNMOUNT:-"$voltool" umount} "$mnt"
    done
    local h f a
    h=$(median "${host[@]}")
    f=$(median "${first[@]}")
    a=$(median "${again[@]}")
    echo "$name: host $(ms "$h") ms; mounted, first $(ms "$f") ms ($(ratio "$f" "$h") x host), repeated $(ms "$a") ms ($(ratio "$a" "$h") x host)"
}

echo "== ls -l: 100 000 versions (10 000 files x 10) against 100 000 host files"
"$bench" build "$work/list.img" 10000 10
mkdir "$work/host"
"$bench" hostdir "$work/host" 100000
ls -l "$work/host" >/dev/null  # the host's caches warm, as the image's are
compare "ls -l" "$work/list.img" "ls -l '$mnt'" "ls -l '$work/host'"
rm -rf "$work/list.img" "$work/host"

echo "== cat: a 1 GB version against the same bytes as a host file"
head -c 1000000000 /dev/urandom >"$work/big.bin"
"$voltool" create "$work/big.img" --capacity 2G --label BIG >/dev/null
"$voltool" put "$work/big.img" "$work/big.bin" '\BIG.BIN' >/dev/null
cat "$work/big.bin" "$work/big.img" >/dev/null  # both in the page cache
"$voltool" mount "$work/big.img" "$mnt"
cmp "$mnt/BIG.BIN" "$work/big.bin" || { echo "mount_bench: the version reads wrong" >&2; exit 1; }
"$voltool" umount "$mnt"
compare "cat, cached" "$work/big.img" "cat '$mnt/BIG.BIN'" "cat '$work/big.bin'"
drop="dd if='$work/big.img' iflag=nocache count=0 status=none; dd if='$work/big.bin' iflag=nocache count=0 status=none"
compare "cat, caches dropped" "$work/big.img" "cat '$mnt/BIG.BIN'" "cat '$work/big.bin'" "$drop"
passthrough=$build/bench/bench_passthrough_fs
if [ -x "$passthrough" ]; then
    cat "$work/big.bin" >/dev/null
    MOUNT="$passthrough $work/big.bin" UNMOUNT="fusermount3 -u" \
        compare "floor: cat through a FUSE file system that checks nothing, cached" - \
        "cat '$mnt/file'" "cat '$work/big.bin'"
    MOUNT="$passthrough $work/big.bin" UNMOUNT="fusermount3 -u" \
        compare "floor: the same, caches dropped" - "cat '$mnt/file'" "cat '$work/big.bin'" \
        "dd if='$work/big.bin' iflag=nocache count=0 status=none"
fi
rm -f "$work/big.img" "$work/big.bin"

echo "== memory: the mount after ls -lR of 1 000 000 versions (100 000 files x 10)"
"$bench" build "$work/many.img" 100000 10 0
"$voltool" mount "$work/many.img" "$mnt"
server=$(pgrep -n -f "voltool mount $work/many.img")
alone=$(awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$server/status")
listing=$(timed ls -lR "$mnt")
peak=$(awk '/VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$server/status")
held=$(awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$server/status")
"$voltool" umount "$mnt"
echo "ls -lR: $(ms "$listing") ms; the mount alone $alone MiB, after the listing $held MiB (peak $peak MiB)"
