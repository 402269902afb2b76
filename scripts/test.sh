#!/usr/bin/env bash
# The test command. With no argument (what CI runs): installs what is missing, checks the
# formatting, builds, and runs every test; then builds the Debian package and checks it
# (installed and purged again when run as root); then the Windows build's tests under Wine;
# then the page's tests in headless Chromium;
# then the threaded tests once more under ThreadSanitizer.
# --quick: the inner loop of everyday work: the formatting check, then the Linux build and its
# test suite only.
# Each stage prints its time when it ends, and the whole command its own at the end.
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

# stage NAME COMMAND...: runs one stage of the command and says how long it took.
stage() {
  local name=$1 started=$SECONDS
  shift
  echo "== stage: $name"
  "$@"
  echo "== stage: $name took $((SECONDS - started)) s"
}

jobs=$(nproc)
stage "dependencies" scripts/install-deps.sh
stage "formatting" scripts/check-format.sh
stage "Linux build" scripts/build.sh default
stage "Linux tests" ctest --preset default -j "$jobs"
if [[ $quick -eq 0 ]]; then
  stage "Debian package" scripts/package-tests.sh
  stage "Windows build and tests under Wine" scripts/windows-tests.sh
  stage "the page in Chromium" scripts/web-tests.sh
  # Only the executables of the tests it runs.
  stage "ThreadSanitizer build" scripts/build.sh tsan threads_tests
  stage "ThreadSanitizer tests" ctest --preset tsan -L threads -j "$jobs"
fi
echo "== the test command took $SECONDS s"
