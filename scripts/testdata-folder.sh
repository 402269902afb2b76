#!/usr/bin/env bash
# Prints the folder of test pictures as the build decided it (ORVELO_TESTDATA in CMakeLists.txt),
# so that no script decides it again. Configures the default preset first if it never was.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/CMakeCache.txt ]] || cmake --preset default >/dev/null
folder=$(sed -n 's/^ORVELO_TESTDATA:PATH=//p' build/CMakeCache.txt)
[[ -n "$folder" ]] || { echo "testdata-folder: ORVELO_TESTDATA is not in build/CMakeCache.txt" >&2; exit 1; }
echo "$folder"
