#!/usr/bin/env bash
# The test command. With no argument (what CI runs): installs what is missing, checks the
# formatting, builds, and runs every test; then builds the Debian package and checks it
# (installed and purged again when run as root); then the Windows build's tests under Wine;
# then the page's tests in headless Chromium;
# then the threaded tests once more under ThreadSanitizer.
# --quick: the inner loop of everyday work: the formatting check, then the Linux build and its
# test suite only.
#
# Each stage prints its time when it ends, and the whole command its own. The Windows, the
# WebAssembly and the ThreadSanitizer builds run beside the Linux build and the tests, at a lower
# priority: the Linux build has stretches on one core (configuring, linking), a fresh machine
# fetches the other builds' libraries over the network meanwhile, the tests wait on timers,
# devices and other processes much of their time, and the compilers take what they leave.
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

# Stages started in the background: their output goes to a log, shown when they are awaited.
logs=$(mktemp -d /tmp/orvelo-test.XXXXXX)
declare -A background_pid background_started
background() {  # NAME COMMAND...
  local name=$1
  shift
  background_started[$name]=$SECONDS
  echo "== stage: $name (started beside the next stages)"
  # A process group of its own, so that the whole stage can be stopped.
  set -m
  (
    renice -n 10 -p "$BASHPID" >/dev/null
    # A compiler per core: more would only hold memory while the Linux build has the cores.
    export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
    "$@"
  ) >"$logs/$name.log" 2>&1 &
  background_pid[$name]=$!
  set +m
}
await() {  # NAME: waits for the stage, shows its output, fails the command when it failed
  local name=$1 status=0
  wait "${background_pid[$name]}" || status=$?
  cat "$logs/$name.log"
  unset "background_pid[$name]"
  if [[ $status -ne 0 ]]; then
    echo "== stage: $name FAILED after $((SECONDS - background_started[$name])) s" >&2
    exit "$status"
  fi
  echo "== stage: $name took $((SECONDS - background_started[$name])) s (beside the others)"
}
stop_background() {
  local pid
  for pid in "${background_pid[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$logs"
}
trap stop_background EXIT

# The builds beside the tests, one after another: the Windows build with the libraries it
# needs, the page's WebAssembly core (where scripts/build-web.sh is), and the ThreadSanitizer
# build of only the executables whose tests it runs. Each starts once the one before is done,
# failed or not (the failure is reported when its tests are due).
after() {  # BUILD: waits until that build is done
  while [[ ! -e "$logs/$1.done" ]]; do sleep 1; done
}
windows_build() {
  local status=0
  { scripts/mingw-deps.sh && scripts/build.sh windows; } || status=$?
  touch "$logs/windows.done"
  return "$status"
}
web_build() {
  local status=0
  after windows
  if [[ -x scripts/build-web.sh ]]; then scripts/build-web.sh || status=$?; fi
  touch "$logs/web.done"
  return "$status"
}
tsan_build() {
  after web
  scripts/build.sh tsan threads_tests
}

jobs=$(nproc)
stage "dependencies" scripts/install-deps.sh
stage "formatting" scripts/check-format.sh
if [[ $quick -eq 0 ]]; then
  background "Windows build" windows_build
  background "WebAssembly build" web_build
  background "ThreadSanitizer build" tsan_build
fi
stage "Linux build" scripts/build.sh default
stage "Linux tests" ctest --preset default -j "$jobs"
if [[ $quick -eq 0 ]]; then
  stage "Debian package" scripts/package-tests.sh
  await "Windows build"
  stage "Windows tests under Wine" scripts/windows-tests.sh
  await "WebAssembly build"
  stage "the page in Chromium" scripts/web-tests.sh
  await "ThreadSanitizer build"
  stage "ThreadSanitizer tests" ctest --preset tsan -L threads -j "$jobs"
fi
echo "== the test command took $SECONDS s"
