#!/usr/bin/env bash
# Draws the product mark (assets/logo-mark.png, 470 x 480, transparent) and the product icon
# (assets/logo.png, 256 x 256): a speech bubble with a "T" cut from two bars. Shapes only, so the
# result does not depend on the fonts installed. Run again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets
mkdir -p "$out"
accent='#2563eb'
accent_dark='#6d4aff'

# The mark on a 470 x 480 canvas: gradient bubble body with a tail at the lower left, white "T".
convert -size 470x480 xc:none \
  \( -size 470x480 gradient:"$accent"-"$accent_dark" \) \
  \( -size 470x480 xc:none -fill white \
     -draw "roundrectangle 15,15 455,395 110,110" \
     -draw "polygon 70,360 190,390 45,470" \) \
  -compose over -delete 0 -compose CopyOpacity -composite \
  -fill white \
  -draw "roundrectangle 125,110 345,160 22,22" \
  -draw "roundrectangle 210,110 260,320 22,22" \
  -strip -depth 8 -define png:color-type=6 "$out/logo-mark.png"

# The icon: the same mark, centred on a square transparent canvas.
convert "$out/logo-mark.png" -resize 236x240 -background none -gravity center -extent 256x256 \
  -strip -depth 8 -define png:color-type=6 "$out/logo.png"

identify "$out/logo-mark.png" "$out/logo.png"
