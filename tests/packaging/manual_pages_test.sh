#!/usr/bin/env bash
# Every manual page renders without a warning: tests/packaging/manual_pages_test.sh DIR
set -euo pipefail
dir=${1:?usage: manual_pages_test.sh MAN-DIRECTORY}
status=0
count=0
for page in "$dir"/*.[0-9]; do
    count=$((count + 1))
    warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL $page:"
        echo "$warnings"
        status=1
    else
        echo "ok   $page"
    fi
done
[ "$count" -gt 0 ] || { echo "no manual pages in $dir"; exit 1; }
exit $status
