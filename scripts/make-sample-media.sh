#!/usr/bin/env bash
# Makes the dev server's sample clips with ffmpeg (once; they are not committed).
# Output folder: ${NIVRA_MEDIA_DIR:-build-media}. Prints the folder.
#   feature.mp4  16:9, 21 min (a film a user can leave and resume), two audio tracks (fa, en),
#                an embedded text subtitle track; a low rate keeps it near 14 MB
#   episode.mp4  16:9, 10 min, one audio track, about 5 MB: the sample episodes (the download
#                engine takes anything under 512 KiB for an error page)
#   short.mp4    16:9, 20 s, one audio track (tests that want a clip over quickly)
#   dual-audio.mkv  16:9, 30 s, two audio tracks that carry titles ("فارسی", "English"); the
#                MP4 muxer keeps only their languages, Matroska keeps the titles as well
#   reel-1.mp4 .. reel-3.mp4   9:16, 12 s each
# Runs in well under a second when the clips are already there (it checks a stamp file).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${NIVRA_MEDIA_DIR:-build-media}"
STAMP_VERSION="6"
FILES=(feature.mp4 episode.mp4 short.mp4 dual-audio.mkv reel-1.mp4 reel-2.mp4 reel-3.mp4)
mkdir -p "$OUT"

have_all() {
  [ "$(cat "$OUT/.stamp" 2>/dev/null)" = "$STAMP_VERSION" ] || return 1
  for f in "${FILES[@]}"; do [ -s "$OUT/$f" ] || return 1; done
}
if have_all; then
  echo "$OUT"
  exit 0
fi

command -v ffmpeg >/dev/null || { echo "make-sample-media: ffmpeg missing (run scripts/setup-deps.sh)" >&2; exit 1; }
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
FF=(ffmpeg -hide_banner -loglevel error -y)
# Small and quick to decode: low resolution, low bit rate, a key frame every 2 s for seeking.
VENC=(-c:v libx264 -preset veryfast -crf 30 -maxrate 220k -bufsize 440k -pix_fmt yuv420p -g 48 -keyint_min 48 -sc_threshold 0)
AENC=(-c:a aac -b:a 48k -ac 1 -ar 44100)

FEATURE_SECONDS=1260
EPISODE_SECONDS=600

# Subtitle track of the feature clip: one cue every 10 s.
{
  for i in $(seq 0 $((FEATURE_SECONDS / 10 - 1))); do
    s=$((i * 10)); e=$((s + 4))
    printf '%d\n00:%02d:%02d,000 --> 00:%02d:%02d,000\nزیرنویس نمونه %d\nSample subtitle %d\n\n' \
      $((i + 1)) $((s / 60)) $((s % 60)) $((e / 60)) $((e % 60)) $((i + 1)) $((i + 1))
  done
} > "$TMP/feature.srt"

# The two long clips are made in the background while the short ones are made.
# The film: fewer frames and a lower rate than the short clips, so 21 minutes stay small and
# take seconds to make.
"${FF[@]}" \
  -f lavfi -i "testsrc2=size=480x270:rate=10:duration=$FEATURE_SECONDS" \
  -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=$FEATURE_SECONDS" \
  -f lavfi -i "sine=frequency=660:sample_rate=22050:duration=$FEATURE_SECONDS" \
  -i "$TMP/feature.srt" \
  -map 0:v -map 1:a -map 2:a -map 3:s \
  -c:v libx264 -preset veryfast -crf 34 -maxrate 50k -bufsize 100k -pix_fmt yuv420p -g 20 -keyint_min 20 -sc_threshold 0 \
  -c:a aac -b:a 16k -ac 1 -ar 22050 -c:s mov_text \
  -metadata:s:a:0 language=per -metadata:s:a:0 title="فارسی" \
  -metadata:s:a:1 language=eng -metadata:s:a:1 title="English" \
  -metadata:s:s:0 language=per -metadata:s:s:0 title="فارسی" \
  -movflags +faststart "$TMP/feature.mp4" &
FEATURE_JOB=$!

# The episodes: a moving test picture at a low frame rate, a key frame every 2 s.
"${FF[@]}" \
  -f lavfi -i "testsrc=size=320x180:rate=8:duration=$EPISODE_SECONDS" \
  -f lavfi -i "sine=frequency=523:sample_rate=22050:duration=$EPISODE_SECONDS" \
  -map 0:v -map 1:a -c:v libx264 -preset ultrafast -crf 36 -pix_fmt yuv420p -g 16 \
  -c:a aac -b:a 24k -ac 1 -movflags +faststart "$TMP/episode.mp4" &
EPISODE_JOB=$!

"${FF[@]}" \
  -f lavfi -i "testsrc=size=480x270:rate=24:duration=20" \
  -f lavfi -i "sine=frequency=523:sample_rate=44100:duration=20" \
  -map 0:v -map 1:a "${VENC[@]}" "${AENC[@]}" -movflags +faststart "$TMP/short.mp4"

"${FF[@]}" \
  -f lavfi -i "testsrc2=size=480x270:rate=24:duration=30" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
  -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=30" \
  -map 0:v -map 1:a -map 2:a "${VENC[@]}" "${AENC[@]}" \
  -metadata:s:a:0 language=per -metadata:s:a:0 title="فارسی" \
  -metadata:s:a:1 language=eng -metadata:s:a:1 title="English" \
  "$TMP/dual-audio.mkv"

colors=(0x7C3AED 0x0EA5E9 0xF97316)
for n in 1 2 3; do
  "${FF[@]}" \
    -f lavfi -i "testsrc2=size=270x480:rate=24:duration=12" \
    -f lavfi -i "color=c=${colors[$((n - 1))]}:size=270x90:rate=24:duration=12" \
    -f lavfi -i "sine=frequency=$((300 + n * 110)):sample_rate=44100:duration=12" \
    -filter_complex "[0:v][1:v]overlay=0:390[v]" -map "[v]" -map 2:a \
    "${VENC[@]}" "${AENC[@]}" -movflags +faststart "$TMP/reel-$n.mp4"
done

wait "$FEATURE_JOB"
wait "$EPISODE_JOB"
for f in "${FILES[@]}"; do mv -f "$TMP/$f" "$OUT/$f"; done
echo "$STAMP_VERSION" > "$OUT/.stamp"
echo "$OUT"
