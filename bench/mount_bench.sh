#!/usr/bin/env bash
# voltool mount against the host, on this machine, in paired runs (never a test):
#  - `ls -l` of a mounted directory of 100 000 versions (10 000 files x 10 versions, so
#    110 000 names) against `ls -l` of a host directory of 100 000 files: the first
#    listing after the mount (nothing cached by the kernel yet) and a repeated one;
#  - `cat` of a 1 GB version against `cat` of the same bytes as a host file, both read
#    from the page cache: the first read after the mount, and a repeated one.
# Needs /dev/fuse and the right to mount (root, or fusermount3).
# Usage: bench/mount_bench.sh [BUILD_DIR]   (default: build; needs bench_volume_bench, voltool)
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

# compare NAME IMAGE MOUNTED-COMMAND HOST-COMMAND: paired runs, each on a fresh mount
# (first) and again on the same mount (repeated), against the host command.
compare() {
    local name=$1 image=$2 mounted=$3 hostcmd=$4
    local first=() again=() host=()
    for ((i = 0; i < runs; i++)); do
        "$voltool" mount "$image" "$mnt"
        host+=("$(timed bash -c "$hostcmd")")
        first+=("$(timed bash -c "$mounted")")
        again+=("$(timed bash -c "$mounted")")
        "$voltool" umount "$mnt"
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
compare "cat" "$work/big.img" "cat '$mnt/BIG.BIN'" "cat '$work/big.bin'"
