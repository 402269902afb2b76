#!/usr/bin/env bash
# Renders the icon and the tab image from their SVGs into res/ (PNG files kept in the
# repository, so that a build needs no SVG renderer at build time).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$root/scripts/render-icons.cpp" -o "$tmp/render-icons" \
  $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render-icons" "$root/res"
