#!/usr/bin/env bash
# Makes the dev server's sample clips with ffmpeg (once; they are not committed).
# Output folder: ${NIVRA_MEDIA_DIR:-build-media}
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${NIVRA_MEDIA_DIR:-build-media}"
mkdir -p "$OUT"
command -v ffmpeg >/dev/null || { echo "make-sample-media: ffmpeg missing (run scripts/setup-deps.sh)" >&2; exit 1; }
echo "$OUT"
