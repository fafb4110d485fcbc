#!/usr/bin/env bash
# One bounded run of a harness from its seeds: run_fuzzer.sh HARNESS SEED-DIR SECONDS
# Inputs it finds go to a scratch directory beside the corpus (runs/NAME/new); an input
# that fails is kept there as crash-*, timeout-* or leak-*, and the run fails.
set -euo pipefail
harness=${1:?usage: run_fuzzer.sh HARNESS SEED-DIR SECONDS}
seeds=${2:?} seconds=${3:?}
work=$(dirname "$seeds")/../runs/$(basename "$seeds")
rm -rf "$work"
mkdir -p "$work/new"
exec "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" "$work/new" "$seeds"
