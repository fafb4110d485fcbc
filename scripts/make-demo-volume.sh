#!/usr/bin/env bash
# Builds the demo optical volume: scripts/make-demo-volume.sh IMAGE
# Labelled DEMO; a directory, several files, one with several versions, a shared
# version and one incomplete version (a write that was cut off). Uses voltool from the
# build, the installed one, or $VOLTOOL. An existing IMAGE is never overwritten.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=${1:?usage: make-demo-volume.sh IMAGE}
voltool=${VOLTOOL:-$root/build/voltool}
# Installed, the script sits apart from a build: the voltool beside it or on PATH.
if [ -z "${VOLTOOL:-}" ] && [ ! -x "$voltool" ]; then
    for candidate in "$root/../../bin/voltool" "$(command -v voltool || true)"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then voltool=$candidate; break; fi
    done
fi
if [ ! -x "$voltool" ]; then
    echo "make-demo-volume: $voltool not found; build first (scripts/build.sh)" >&2
    exit 2
fi
if [ -e "$image" ]; then
    echo "make-demo-volume: $image exists; remove it first" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# put FILE-ON-VOLUME WHEN TEXT: one new version, stamped with WHEN.
put() {
    printf '%s\n' "$3" >"$work/file"
    touch -d "$2" "$work/file"
    "$voltool" put "$image" "$work/file" "$1" >/dev/null
}

"$voltool" create "$image" --label DEMO
"$voltool" mkdir "$image" '\REPORTS'
put '\README.TXT' '1987-03-02 09:15' 'This optical volume keeps every version of every file.'
put '\REPORTS\BUDGET.TXT' '1987-03-05 14:30' 'Budget 1987, first draft: 12,400.'
put '\REPORTS\BUDGET.TXT' '1987-03-09 10:05' 'Budget 1987, second draft: 13,150.'
put '\REPORTS\BUDGET.TXT' '1987-03-16 16:45' 'Budget 1987, approved: 12,900.'
put '\REPORTS\MINUTES.TXT' '1987-03-10 11:00' 'Minutes of the March meeting.'
put '\NOTES.TXT' '1987-04-01 08:30' 'Remember to promote the approved budget.'
# The first draft again, shared: no bytes copied.
"$voltool" share "$image" '\REPORTS\BUDGET.TXT[1]' '\REPORTS\DRAFT1.TXT' >/dev/null
# A write cut off halfway: the version stays incomplete.
printf 'Quarterly summary, interrupted while it was being written to the volume.\n' >"$work/file"
touch -d '1987-04-02 17:20' "$work/file"
"$voltool" incomplete "$image" "$work/file" '\SUMMARY.TXT' >/dev/null
"$voltool" check "$image" >/dev/null
