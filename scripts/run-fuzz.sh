#!/bin/sh
# Runs a libFuzzer target for a bounded time on a copy of the seeds.
# Usage: run-fuzz.sh FUZZER SECONDS
# Fails when the fuzzer finds a crash, a leak or a hang; the input that
# caused it is kept in fuzz-artifacts/.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 FUZZER SECONDS" >&2
    exit 2
fi
FUZZER=$1
SECONDS_TO_RUN=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/corpus" "$WORK/artifacts"
cp "$ROOT"/tests/fuzz/seeds/* "$WORK/corpus/"

status=0
"$FUZZER" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$WORK/artifacts/" -print_final_stats=1 "$WORK/corpus" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$WORK/artifacts")" ]; then
    mkdir -p fuzz-artifacts
    cp "$WORK"/artifacts/* fuzz-artifacts/ 2>/dev/null || true
    echo "$(basename "$FUZZER"): failed (status $status); inputs kept in fuzz-artifacts/" >&2
    exit 1
fi
echo "$(basename "$FUZZER"): no crash in $SECONDS_TO_RUN s"
