#!/usr/bin/env bash
# Makes short PAL clips with ffmpeg: 720 x 576, 25 frames a second, raw DV through ffmpeg's dv muxer
# with a 48 kHz stereo tone, so every frame carries the audio packs that the DV frame test looks for.
# Usage: make_demo_clips.sh OUTDIR [SECONDS]
# Writes OUTDIR/Mandelbrot.dv, OUTDIR/Test card.dv and OUTDIR/Colour bars.dv.
set -euo pipefail
OUT=${1:?usage: make_demo_clips.sh OUTDIR [SECONDS]}
SECONDS_LONG=${2:-4}
mkdir -p "$OUT"

clip() {  # name lavfi-source tone-hz
  ffmpeg -nostdin -v error -y \
    -f lavfi -i "$2=size=720x576:rate=25" \
    -f lavfi -i "sine=frequency=$3:sample_rate=48000" \
    -t "$SECONDS_LONG" -ac 2 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ar 48000 -f dv "$OUT/$1.dv"
}

clip "Mandelbrot" mandelbrot 330
clip "Test card" testsrc 440
clip "Colour bars" smptebars 1000
