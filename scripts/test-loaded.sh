#!/usr/bin/env bash
# Runs the whole suite several times while stress-ng keeps every core busy, as a shared CI
# machine may be: tests that lean on timing instead of waiting for their condition fail here.
#   scripts/test-loaded.sh            three runs, one CPU hog per core
#   NIVRA_LOAD_RUNS=5 NIVRA_LOAD_WORKERS=8 scripts/test-loaded.sh -L player
# Extra arguments go to ctest. Prints each run's result, wall time and the load it ran under,
# then the tests that failed in any run; exits non-zero when a run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/make-sample-media.sh >/dev/null
scripts/build.sh
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
RUNS="${NIVRA_LOAD_RUNS:-3}"
WORKERS="${NIVRA_LOAD_WORKERS:-$(nproc)}"
LOG_DIR="$BUILD_DIR/loaded-runs"
rm -rf "$LOG_DIR"
mkdir -p "$LOG_DIR"

stress-ng --cpu "$WORKERS" --timeout 0 --quiet &
STRESS=$!
trap 'kill "$STRESS" 2>/dev/null || true; wait "$STRESS" 2>/dev/null || true' EXIT
# Let the load settle before the first run.
sleep 5

export QT_QPA_PLATFORM=offscreen
failed_runs=0
for run in $(seq 1 "$RUNS"); do
  start=$(date +%s)
  if (cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(nproc)" "$@") >"$LOG_DIR/run-$run.log" 2>&1; then
    result="passed"
  else
    result="FAILED"
    failed_runs=$((failed_runs + 1))
  fi
  took=$(( $(date +%s) - start ))
  load=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
  summary=$(grep -E "tests passed|tests failed" "$LOG_DIR/run-$run.log" | tail -1)
  echo "run $run/$RUNS: $result in ${took}s (load $load; $WORKERS CPU hogs): $summary"
  grep -E "^\s+[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted)\)" "$LOG_DIR/run-$run.log" || true
done
echo "logs: $LOG_DIR"
[ "$failed_runs" -eq 0 ]
