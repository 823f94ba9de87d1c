#!/bin/sh
# Renders every SVG drawing of this folder to its PNG picture in
# resources/res/gfx/ (same sub-path, size taken from the SVG). The PNG files
# are kept in the repository, so the build itself needs no SVG renderer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
gfx="$here/../res/gfx"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
cd "$here"
count=0
for svg in $(find . -name '*.svg' | sort); do
    rel=${svg#./}
    png="$gfx/${rel%.svg}.png"
    mkdir -p "$(dirname "$png")"
    rsvg-convert -f png -o "$png" "$svg"
    count=$((count + 1))
done
echo "$count pictures rendered into $gfx"
