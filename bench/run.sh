#!/usr/bin/env bash
# Benchmarks and the measuring script, under a private Xvfb.
#   bash bench/run.sh BUILD_DIR      (scripts/dev.sh bench builds and calls this)
set -euo pipefail
build=${1:-build/bench}
here=$(cd "$(dirname "$0")" && pwd)
echo "machine: $(nproc) cores"
Xvfb :77 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 0.5
DISPLAY=:77 "$build/bench/cvvd_bench" --benchmark_min_time=0.5
kill $xvfb
trap - EXIT
/usr/bin/python3 "$here/measure.py" "$build/cvvd" "$build/bench/cvvd_counting"
