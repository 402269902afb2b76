#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the Debian package and
# checks it (installed and purged again when run as root); then the Windows build's tests under
# Wine; then the threaded tests once more under ThreadSanitizer. --quick skips the sanitizer
# pass.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
jobs=$(nproc)
scripts/build.sh default
ctest --preset default -j "$jobs"
scripts/package-tests.sh
scripts/windows-tests.sh
[[ "${1:-}" == "--quick" ]] && exit 0
scripts/build.sh tsan
ctest --preset tsan -L threads -j "$jobs"
