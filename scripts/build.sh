#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [normal|sanitize|fuzz] [TARGET...]
# (fuzz: the libFuzzer harnesses of fuzz/ with clang++, in build-fuzz/); targets named
# after the configuration are built alone, else everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
shift || true
targets=()
case "$kind" in
    normal) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir="$root/build-sanitize"; flags=(-DCMAKE_BUILD_TYPE=Debug -DUTIL_SANITIZE=ON) ;;
    fuzz) dir="$root/build-fuzz"
        # -O1 and line tables only: quick to build, still fast to run, with readable stacks.
        flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DUTIL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only")
        targets=(--target fuzzers) ;;
    *) echo "build: unknown configuration $kind" >&2; exit 2 ;;
esac
# ccache, where present, lets several work trees and both configurations share objects.
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
(($#)) && targets=(--target "$@")
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
