#!/usr/bin/env bash
# Configures (once) and builds everything with CMake + Ninja into ${NIVRA_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/nivra-ccache}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${NIVRA_BUILD_TYPE:-RelWithDebInfo}" ${NIVRA_CMAKE_ARGS:-}
fi
# CMake 3.25's AUTOMOC misses headers added to an already configured folder (the target's
# autogen timestamp stays current). When the set of source files changes, make it rescan.
list_file="$BUILD_DIR/.nivra-source-list"
current=$(find src tests tools bench -name '*.h' -o -name '*.cpp' 2>/dev/null | LC_ALL=C sort | md5sum | cut -d' ' -f1)
if [ -f "$list_file" ] && [ "$(cat "$list_file")" != "$current" ]; then
  find "$BUILD_DIR" -path '*_autogen/timestamp' -delete
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
echo "$current" > "$list_file"
