#!/bin/sh
# Runs every benchmark: the benchmark programs of the build (under a private
# X server when there is no display, so the desktop host's present is the
# real one), then the whole-process measurements in bench/*.py.
set -eu
BUILD=${1:-build-bench}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${FIGED_BENCH_INNER:-}" ]; then
    FIGED_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
for exe in "$BUILD"/bench/bench_*; do
    [ -x "$exe" ] || continue
    echo "== $(basename "$exe")"
    "$exe"
done
for script in "$ROOT"/bench/*.py; do
    [ -f "$script" ] || continue
    echo "== $(basename "$script")"
    python3 "$script" "$BUILD/figed" "$BUILD/tests/wm_close"
done
