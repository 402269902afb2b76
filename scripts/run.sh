#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window (orvelo) with the arguments given,
# e.g. scripts/run.sh --simulate-device.
# scripts/run.sh --web [--port N]: builds the page when needed and serves it on this computer
# (scripts/serve-web.py), prints its address and opens it in the browser where there is a desktop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ "${1:-}" == "--web" ]]; then
  shift
  exec "$root/scripts/run-web.sh" "$@"
fi
needs_display=1
for a in "$@"; do
  case "$a" in --help|-h|--version) needs_display=0 ;; esac
done
if [[ $needs_display -eq 1 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "orvelo: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); from a terminal, use orvelo-cli (build/bin/orvelo-cli --help)" >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" default >&2
# Screen readers and other assistive technology find the window's controls without having to
# switch the desktop's accessibility on first.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON="${QT_LINUX_ACCESSIBILITY_ALWAYS_ON:-1}"
exec "$root/build/bin/orvelo" "$@"
