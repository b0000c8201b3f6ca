#!/usr/bin/env bash
# Draws a test clock with ImageMagick: hour, minute and second hands pointing right from the centre
# (360, 288) of a 720 x 576 frame, and the marker, white with one black pixel at that centre.
# Usage: make_clock_pictures.sh OUTDIR [tga|bmp]
# Writes OUTDIR/hour.EXT, minute.EXT, second.EXT and marker.EXT, 32 bits per pixel.
set -euo pipefail
OUT=${1:?usage: make_clock_pictures.sh OUTDIR [tga|bmp]}
EXT=${2:-tga}
# ImageMagick's TGA writer stores its rows top-down but labels them bottom-up unless an orientation is
# given; its BMP writer drops the fourth byte unless asked to keep it.
case "$EXT" in
  tga) CODER=tga; WRITE=(-orient top-left -type TrueColorAlpha) ;;
  bmp) CODER=bmp3; WRITE=(-define bmp3:alpha=true) ;;
  *) echo "make_clock_pictures.sh: format must be tga or bmp" >&2; exit 2 ;;
esac
mkdir -p "$OUT"

CENTRE_X=360
CENTRE_Y=288

# The fourth byte of a clock picture is a transparency (0 opaque, 255 see-through), the inverse of
# ImageMagick's alpha, hence the negate before writing.
hand() {  # name colour length half-width
  local name=$1 colour=$2 length=$3 half=$4
  local tail=$((CENTRE_X - 12)) tip=$((CENTRE_X + length))
  local top=$((CENTRE_Y - half)) bottom=$((CENTRE_Y + half)) shoulder=$((tip - half))
  convert -size 720x576 xc:none -fill "$colour" -stroke black -strokewidth 1 \
    -draw "polygon $tail,$top $shoulder,$top $tip,$CENTRE_Y $shoulder,$bottom $tail,$bottom" \
    -draw "circle $CENTRE_X,$CENTRE_Y $((CENTRE_X + half + 2)),$CENTRE_Y" \
    -channel A -negate +channel "${WRITE[@]}" "$CODER:$OUT/$name.$EXT"
}

hand hour '#1a1a60' 130 7
hand minute '#2050c0' 200 5
hand second '#e02020' 230 2

# One pixel that differs from the background marks the centre; all of it is opaque.
convert -size 720x576 xc:white -fill black -draw "point $CENTRE_X,$CENTRE_Y" \
  -alpha set -channel A -evaluate set 0 +channel "${WRITE[@]}" "$CODER:$OUT/marker.$EXT"
