#!/bin/sh
# Renders the application icon's PNGs from its SVG sources with ImageMagick:
#   resources/icons/rallyconf.svg    -> rallyconf-32.png, rallyconf-64.png
#   resources/icons/rallyconf-16.svg -> rallyconf-16.png (a pixel-aligned redrawing)
# Each is rasterised at eight times its size and reduced with a box filter, which keeps the
# edges that lie on the pixel grid sharp.
set -eu
cd "$(dirname "$0")/../resources/icons"
render() {  # source size
    convert -background none -density $((96 * 8 * $2 / $(svg_size "$1"))) "$1" \
        -filter Box -resize "$2x$2" -strip "PNG32:rallyconf-$2.png"
}
svg_size() { sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$1"; }
render rallyconf-16.svg 16
render rallyconf.svg 32
render rallyconf.svg 64
identify rallyconf-16.png rallyconf-32.png rallyconf-64.png
