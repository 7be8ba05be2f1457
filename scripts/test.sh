#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; OpenGL tests under xvfb-run).
# Extra arguments go to ctest, e.g. scripts/test.sh -L foundation
# The whole suite (no arguments) ends with the fuzz targets, 10 s each (scripts/fuzz.sh) when
# clang is there; NIVRA_FUZZ_SECONDS sets their time, 0 leaves them out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/make-sample-media.sh >/dev/null
scripts/build.sh
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
# One test more than there are cores: a third of a screen test's time is spent waiting on
# timers and the network, which another test fills.
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(( $(nproc) + 1 ))" "$@")

FUZZ_SECONDS="${NIVRA_FUZZ_SECONDS:-10}"
if [ $# -eq 0 ] && [ "$FUZZ_SECONDS" != 0 ]; then
  if command -v clang++ >/dev/null 2>&1; then
    # Two targets side by side: a two-core machine runs the eight in about 40 s.
    NIVRA_DEPS_READY=1 NIVRA_FUZZ_PARALLEL="${NIVRA_FUZZ_PARALLEL:-2}" scripts/fuzz.sh "$FUZZ_SECONDS"
  else
    echo "test.sh: no clang++ here, so the fuzz targets were not built or run"
  fi
fi
