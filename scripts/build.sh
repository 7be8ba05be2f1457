#!/usr/bin/env bash
# Configures and builds everything with CMake + Ninja into ${NIVRA_BUILD_DIR:-build}.
# Extra configure options come from NIVRA_CMAKE_ARGS (e.g. -DNIVRA_WERROR=ON, which .ci/run sets).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/nivra-ccache}"
# The options of the last configure are kept next to the build, so that a build tree made with
# other options (say, without -Werror) is configured again instead of silently reused. --fresh
# drops the old cache, so an option left out now goes back to its default.
configure_args="-DCMAKE_BUILD_TYPE=${NIVRA_BUILD_TYPE:-RelWithDebInfo} ${NIVRA_CMAKE_ARGS:-}"
args_file="$BUILD_DIR/.nivra-configure-args"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja $configure_args
  echo "$configure_args" > "$args_file"
elif { [ -f "$args_file" ] && [ "$(cat "$args_file")" != "$configure_args" ]; } ||
     { [ ! -f "$args_file" ] && [ -n "${NIVRA_CMAKE_ARGS:-}" ]; }; then
  # A tree configured by hand (no file yet) is left as it is unless options are asked for.
  cmake --fresh -S . -B "$BUILD_DIR" -G Ninja $configure_args
  echo "$configure_args" > "$args_file"
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
