#!/usr/bin/env bash
# This machine's own limits, beside the other figures: the disk's write rate (1 GiB
# written and synced), its read rate (the same file read after it is dropped from the
# page cache), and the memory copy rate (the file read again from the page cache).
# Usage: bench/machine_limits.sh   (writes 1 GiB under $TMPDIR or /var/tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/machine-limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/limits.bin
mib=1024

rate() { awk -v mib="$mib" -v ns="$1" 'BEGIN { printf "%.0f MiB/s", mib / (ns / 1e9) }'; }
writes=() reads=() copies=()
for ((i = 0; i < 3; i++)); do
    rm -f "$file"
    writes+=("$(timed dd if=/dev/zero of="$file" bs=1M count=$mib conv=fdatasync status=none)")
    dd if="$file" iflag=nocache count=0 status=none
    reads+=("$(timed dd if="$file" of=/dev/null bs=1M status=none)")
    copies+=("$(timed dd if="$file" of=/dev/null bs=1M status=none)")
done
echo "disk write (1 GiB, synced, median of 3): $(rate "$(median "${writes[@]}")")"
echo "disk read (caches dropped):              $(rate "$(median "${reads[@]}")")"
echo "memory copy (page cache to a process):   $(rate "$(median "${copies[@]}")")"
