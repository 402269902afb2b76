#!/usr/bin/env bash
# Configures (once) and builds one preset: default, asan, tsan, fuzz or windows; with targets
# after the preset, only those (and what they need).
#
#   scripts/build.sh [PRESET [TARGET...]]
#
# Compilers run through ccache where it is installed (scripts/install-deps.sh installs it): a
# second build of the same sources, in this folder or in another clone, takes the objects from
# its cache (~/.cache/ccache, or $CCACHE_DIR). Paths are hashed relative to the clone, so that
# a fresh clone elsewhere finds what an earlier one compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
dir=build
[[ "$preset" != default ]] && dir="build-$preset"
if [[ ! -f "$dir/build.ninja" ]]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake --preset "$preset" "${launcher[@]}" >/dev/null
fi
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build --preset "$preset" "${targets[@]}"
