#!/usr/bin/env bash
# Every C++ source follows the repository's clang-format style:
# tests/layout/formatting_test.sh SOURCE-DIR
set -euo pipefail
cd "${1:?usage: formatting_test.sh SOURCE-DIR}"
if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed"
    exit 1
fi
status=0
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "FAIL $file is not formatted: clang-format -i $file"
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
[ $status -eq 0 ] && echo "every source is formatted"
exit $status
