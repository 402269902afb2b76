#!/usr/bin/env bash
# Builds the page: the core in WebAssembly (the CMake preset "web", build-web/core/) and the
# static site in build-web/site/ (web/ with the core beside it), and the simulated device's
# module for the page's tests in build-web/test/. libjpeg-turbo and giflib for WebAssembly come
# from scripts/web-deps.sh (built once, then from its cache).
#   scripts/build-web.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Debian's Emscripten runs its optimiser under Node, which finds Debian's acorn here.
export NODE_PATH=/usr/share/nodejs
if ! command -v emcmake >/dev/null || ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
  scripts/install-deps.sh
fi
scripts/web-deps.sh
if [[ ! -f build-web/core/build.ninja ]]; then
  cmake --preset web >/dev/null
fi
nice cmake --build build-web/core --target orvelo_core orvelo_sim_module jpeg_kernels_check -j 2

# The site is made beside the old one and put in its place whole, so that a server serving the
# old one never serves half of each.
site=build-web/site
fresh=build-web/site.new
rm -rf "$fresh"
mkdir -p "$fresh"
# The page's own files; its notes stay in the repository.
cp -a web/. "$fresh/"
rm -f "$fresh/README.md"
cp build-web/core/bin/orvelo_core.js build-web/core/bin/orvelo_core.wasm \
  build-web/core/bin/orvelo_core.worker.js "$fresh/"
rm -rf "$site"
mv "$fresh" "$site"

mkdir -p build-web/test
cp build-web/core/bin/orvelo_sim.js build-web/core/bin/orvelo_sim.wasm \
  build-web/core/bin/orvelo_sim.worker.js build-web/core/bin/jpeg_kernels_check.js \
  build-web/core/bin/jpeg_kernels_check.wasm build-web/test/

size=$(cd "$site" && find . -type f -print0 | xargs -0 cat | gzip -9 | wc -c)
echo "orvelo: the page is in $site ($((size / 1024)) KB compressed)" >&2
