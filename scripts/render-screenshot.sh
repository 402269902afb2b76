#!/usr/bin/env bash
# Renders the screenshot that the AppStream metainfo shows in software centres
# (packaging/screenshots/main-window.png): the window holding a picture made here from the
# icon, with a download under way. Needs ImageMagick (convert); run after a change to the
# window and commit the PNG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --build --preset default --target orvelo-screenshots >&2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 480x384 gradient:'#16324f'-'#3f88c5' \( res/orvelo-256.png -resize 200x200 \) \
  -gravity center -composite -quality 90 -interlace none "$tmp/picture.jpg"
QT_QPA_PLATFORM=offscreen build/bin/orvelo-screenshots "$tmp/shots" "$tmp/picture.jpg" >/dev/null
mkdir -p packaging/screenshots
cp "$tmp/shots/picture-page-en.png" packaging/screenshots/main-window.png
echo packaging/screenshots/main-window.png
