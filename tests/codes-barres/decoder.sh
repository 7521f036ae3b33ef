#!/usr/bin/env bash
# Reads back the barcode drawn in an SVG file with tools that share nothing
# with the program: rsvg-convert (librsvg2-bin) renders the drawing, zbarimg
# (zbar-tools) decodes it, Code 128 only. Prints the text read; fails when
# nothing can be read or a tool is missing.
#   tests/codes-barres/decoder.sh code.svg
set -euo pipefail
svg=${1:?usage: decoder.sh code.svg}
for outil in rsvg-convert:librsvg2-bin zbarimg:zbar-tools; do
  if ! command -v "${outil%%:*}" >/dev/null; then
    echo "decoder.sh: ${outil%%:*} manque (paquet ${outil#*:}, installé par make deps)" >&2
    exit 2
  fi
done
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
# Zoom 4: a module of 1.4 units becomes about 5.6 pixels; white behind the bars.
# The drawing holds rectangles only, so no font or optional renderer plays a part.
rsvg-convert --zoom 4 --background-color white --format png --output "$travail/code.png" "$svg"
zbarimg --quiet --raw -Sdisable -Scode128.enable "$travail/code.png" 2>/dev/null
