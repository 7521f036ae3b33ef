#!/usr/bin/env bash
# Reads back the barcode drawn in an SVG file with tools that share nothing
# with the program: ImageMagick renders the drawing, zbar decodes it (Code 128
# only). Prints the text read; fails when nothing can be read.
#   tests/codes-barres/decoder.sh code.svg
set -euo pipefail
svg=${1:?usage: decoder.sh code.svg}
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
# ImageMagick's own SVG renderer strokes shapes that have no stroke, which
# widens every bar by about a module. stroke="none" on the root is what the SVG
# standard gives by default anyway, so the drawing itself is unchanged.
sed '1s|<svg |<svg stroke="none" |' "$svg" > "$travail/code.svg"
# 300 dpi: a module of 1.4 units becomes about 4 pixels; white behind the bars.
convert -density 300 "$travail/code.svg" -background white -alpha remove -alpha off "$travail/code.png"
zbarimg --quiet --raw -Sdisable -Scode128.enable "$travail/code.png" 2>/dev/null
