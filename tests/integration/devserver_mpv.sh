#!/usr/bin/env bash
# Starts nivra-devserver on a free port and lets mpv play a served clip from its middle and
# seek back: the media route must serve what a real player asks for (open-ended ranges).
# Usage: devserver_mpv.sh <nivra-devserver> <media dir>
set -euo pipefail
SERVER="$1"
export NIVRA_MEDIA_DIR="$2"
command -v mpv >/dev/null || { echo "mpv missing: skipped"; exit 0; }
LOG="$(mktemp)"
"$SERVER" --port 0 >"$LOG" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true; rm -f "$LOG"' EXIT
ORIGIN=""
for _ in $(seq 1 100); do
  ORIGIN="$(sed -n 's/^nivra-devserver listening on \(http[^ ]*\).*/\1/p' "$LOG")"
  [ -n "$ORIGIN" ] && break
  sleep 0.05
done
[ -n "$ORIGIN" ] || { cat "$LOG"; echo "server did not start"; exit 1; }
curl -fsS "$ORIGIN/health" >/dev/null

# Open at 90 s (a seek on open), then loop between 91 s and 92 s: every loop is a seek back
# during playback, answered with a new range request.
OUT="$(timeout 60 mpv --no-config --vo=null --ao=null --msg-level=all=status \
  --start=90 --ab-loop-a=91 --ab-loop-b=92 --frames=96 --term-status-msg='POS ${=time-pos}' \
  "$ORIGIN/media/feature.mp4" 2>&1 || true)"
LOOPS="$(echo "$OUT" | tr '\r\033' '\n\n' | grep -c '^\[\?K\?POS 91\.0[0-4]' || true)"
echo "$OUT" | tail -c 300; echo
[ "${LOOPS:-0}" -ge 2 ] || { echo "mpv did not seek back during playback (loops: $LOOPS)"; exit 1; }

echo "mpv played and seeked the clip"
