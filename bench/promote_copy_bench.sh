#!/usr/bin/env bash
# PROMOTE /NOSHR of a 1 GB version from the optical drive E: to the host drive C:, whole
# runs of util7d40, against cp of the same bytes as a host file, in paired runs (page
# cache warm, no sync for either): the ratio PROMOTE / cp (aim: at most 1.1). Beside
# them dd copying the file in the program's pieces (63 KiB, the buffer the program
# copies through) and in pieces of 1 MiB: the floor of a copy made of such writes.
# Usage: bench/promote_copy_bench.sh [BUILD_DIR] [MB]   (default: build, 1000; needs
# util7d40, voltool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
util=$build/util7d40
mb=${2:-1000}
built "$voltool" "$util"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/promote-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-5}

head -c $((mb * 1000000)) /dev/urandom >"$work/big.bin"
"$voltool" create "$work/e.img" --capacity $(((mb + 64) * 1024 * 1024)) --label COPY >/dev/null
"$voltool" put "$work/e.img" "$work/big.bin" '\BIG.BIN' >/dev/null
mkdir "$work/c"
printf 'drive C = c\noptical E = e.img\n' >"$work/machine.cfg"
cat "$work/big.bin" "$work/e.img" >/dev/null

promote=() cps=() small=() large=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/c/"* "$work/copy"
    promote+=("$(UTIL_MACHINE=$work/machine.cfg timed "$util" PROMOTE 'E:\BIG.BIN' 'C:\BIG.BIN' /NOSHR </dev/null)")
    cmp -s "$work/c/big.bin" "$work/big.bin" || { echo "promote_copy_bench: the copy differs" >&2; exit 1; }
    rm -f "$work/c/"*
    cps+=("$(timed cp "$work/big.bin" "$work/copy")")
    rm -f "$work/copy"
    small+=("$(timed dd if="$work/big.bin" of="$work/copy" bs=64512 status=none)")
    rm -f "$work/copy"
    large+=("$(timed dd if="$work/big.bin" of="$work/copy" bs=1M status=none)")
done
p=$(median "${promote[@]}") c=$(median "${cps[@]}") s=$(median "${small[@]}") l=$(median "${large[@]}")
echo "PROMOTE /NOSHR of $mb MB, E: to C: (median of $runs): $(ms "$p") ms"
echo "cp:                       $(ms "$c") ms"
echo "dd in 63 KiB pieces:      $(ms "$s") ms ($(ratio "$s" "$c") x cp)"
echo "dd in 1 MiB pieces:       $(ms "$l") ms ($(ratio "$l" "$c") x cp)"
echo "PROMOTE / cp:             $(ratio "$p" "$c") (aim: at most 1.1); PROMOTE / dd in 63 KiB pieces: $(ratio "$p" "$s")"
