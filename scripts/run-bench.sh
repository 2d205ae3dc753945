#!/bin/sh
# Runs every benchmark: the Google Benchmark programs of the build, then the
# whole-process measurements in bench/ (idle and dragging under Xvfb).
set -eu
BUILD=${1:-build-bench}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
for exe in "$BUILD"/bench/bench_*; do
    [ -x "$exe" ] || continue
    echo "== $(basename "$exe")"
    "$exe" --benchmark_counters_tabular=true
done
for script in "$ROOT"/bench/*.py; do
    [ -f "$script" ] || continue
    echo "== $(basename "$script")"
    python3 "$script" "$BUILD/figed"
done
