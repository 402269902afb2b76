#!/usr/bin/env bash
# The test command. With no argument (what CI runs): installs what is missing, checks the
# formatting, builds, and runs every test; then builds the Debian package and checks it
# (installed and purged again when run as root); then the Windows build's tests under Wine;
# then the threaded tests once more under ThreadSanitizer.
# --quick: the inner loop of everyday work: the formatting check, then the Linux build and its
# test suite only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
case "${1:-}" in
  "") quick=0 ;;
  --quick) quick=1 ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac
scripts/install-deps.sh
scripts/check-format.sh
jobs=$(nproc)
scripts/build.sh default
ctest --preset default -j "$jobs"
[[ $quick -eq 1 ]] && exit 0
scripts/package-tests.sh
scripts/windows-tests.sh
scripts/build.sh tsan
ctest --preset tsan -L threads -j "$jobs"
