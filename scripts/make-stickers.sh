#!/usr/bin/env bash
# Renders the twenty stickers, art/stickers/<id>.svg, to assets/stickers/<id>.png: 256 x 256,
# 8-bit RGBA on a transparent background, served at /stickers/<id>.png. Each drawing is the logo
# mark as a character inside a white cut-out edge; the lettering is set in DejaVu Sans Bold
# (Debian's fonts-dejavu-core), so render on a machine that has it. Run again after changing a
# drawing and commit both.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/stickers
mkdir -p "$out"
fc-list | grep -q "DejaVuSans-Bold" || { echo "make-stickers: DejaVu Sans Bold is missing (fonts-dejavu-core)" >&2; exit 1; }
for svg in art/stickers/*.svg; do
  id=$(basename "$svg" .svg)
  rsvg-convert --width 256 --height 256 "$svg" \
    | convert png:- -strip -depth 8 -define png:color-type=6 "$out/$id.png"
done
identify "$out"/*.png
