#!/usr/bin/env bash
# Draws the application icon with ImageMagick, the same picture the window draws for itself: a memory
# card with a play mark, 16 x 16 in 16 colours, plus copies enlarged pixel for pixel to the hicolor
# theme's usual sizes for desktops and software centres that want a bigger one.
# Usage: make_icon.sh [OUTDIR]   (default: resources/icons)
set -euo pipefail
OUT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/resources/icons}
mkdir -p "$OUT"
# -strip drops the time stamps, so the same drawing always gives the same bytes.
convert -size 16x16 xc:none +antialias \
  -fill '#000080' -stroke black -strokewidth 1 -draw "polygon 2,1 11,1 14,4 14,15 2,15" \
  -fill yellow -stroke none -draw "polygon 6,6 11,9 6,12" \
  -colors 16 -strip "PNG8:$OUT/vintrel-16.png"
for size in 32 48 64 128 256; do
  convert "$OUT/vintrel-16.png" -filter point -resize "${size}x${size}" -strip "PNG8:$OUT/vintrel-$size.png"
done
