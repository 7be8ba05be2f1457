#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample media, starts the dev server on a
# loopback port and runs the app against it. The server stops when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/make-sample-media.sh
scripts/build.sh
BUILD_DIR="${NIVRA_BUILD_DIR:-build}"
PORT="${NIVRA_DEV_PORT:-8787}"
# The server keeps its state in a file, so a sign-in saved by the app survives a restart.
"$BUILD_DIR/tools/devserver/nivra-devserver" --port "$PORT" --db "$BUILD_DIR/devserver-state.db" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  curl -fsS "http://127.0.0.1:$PORT/health" >/dev/null 2>&1 && break
  sleep 0.1
done
NIVRA_SERVER_ORIGIN="http://127.0.0.1:$PORT" "$BUILD_DIR/src/nivra" "$@"
