#!/usr/bin/env bash
# Configures (once) and builds one preset: default, asan, tsan, fuzz or windows.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
dir=build
[[ "$preset" != default ]] && dir="build-$preset"
[[ -f "$dir/build.ninja" ]] || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
