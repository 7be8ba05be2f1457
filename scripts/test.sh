#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen; OpenGL tests under xvfb-run).
# Extra arguments go to ctest, e.g. scripts/test.sh -L foundation
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/make-sample-media.sh >/dev/null
scripts/build.sh
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" "$@"
