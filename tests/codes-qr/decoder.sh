#!/usr/bin/env bash
# Reads back the QR code drawn in an SVG file with tools that share nothing
# with the program: rsvg-convert (librsvg2-bin) renders the drawing, zbarimg
# (zbar-tools) decodes it, QR codes only. Prints the bytes read; fails when
# nothing can be read or a tool is missing.
#   tests/codes-qr/decoder.sh code.svg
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
rsvg-convert --zoom 2 --background-color white --format png --output "$travail/code.png" "$svg"
zbarimg --quiet --raw -Sdisable -Sqrcode.enable -Sbinary "$travail/code.png" 2>/dev/null
