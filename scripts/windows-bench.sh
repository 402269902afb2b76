#!/usr/bin/env bash
# The Windows window's benchmark under Wine, in a prefix and on a virtual display of its own:
# the installer (scripts/package-windows.sh) installed silently, orvelo.exe's start to its first
# painted window beside a bare Win32 dialog, the preview's repaint, the installer's and the
# installed size; then uninstalled. Not part of the test command: its figures are for reading.
#
#   scripts/windows-bench.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
runs=${1:-10}

scripts/build.sh windows
mapfile -t downloads < <(scripts/package-windows.sh)
work=$(mktemp -d /tmp/orvelo-windows-bench.XXXXXX)
source scripts/wine-prefix.sh
wine_environment "$work/prefix"
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
bench=(wine_call 900 build-windows/bin/window_start_bench.exe --installer "${downloads[0]}"
    --runs "$runs")
if [[ -n "${DISPLAY:-}" ]]; then
    prepare_wine_prefix
    "${bench[@]}"
else
    # Wine needs an X display for windows; the server and the prefix are this run's own.
    # xvfb-run is a sh script, which drops exported shell functions: they are read again.
    xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
        bash -c 'source scripts/wine-prefix.sh && prepare_wine_prefix && "$@"' bench "${bench[@]}"
fi
