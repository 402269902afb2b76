#!/usr/bin/env bash
# scripts/run.sh --web: builds the page's site when needed (scripts/build-web.sh), serves it on
# 127.0.0.1 with the headers it needs (scripts/serve-web.py), prints its address, and opens it
# in the desktop's browser when there is a desktop. Ctrl+C stops the server.
#   scripts/run.sh --web [--port N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
site="$root/build-web/site"
"$root/scripts/build-web.sh" >&2
if [[ ! -f "$site/index.html" ]]; then
  echo "orvelo: scripts/build-web.sh made no page in $site" >&2
  exit 1
fi
address_file=$(mktemp)
trap 'rm -f "$address_file"; [[ -n "${server:-}" ]] && kill "$server" 2>/dev/null' EXIT
trap 'exit 130' INT TERM
python3 "$root/scripts/serve-web.py" --root "$site" "$@" >"$address_file" &
server=$!
for _ in $(seq 50); do
  [[ -s "$address_file" ]] && break
  kill -0 "$server" 2>/dev/null || wait "$server"
  sleep 0.1
done
address=$(head -n1 "$address_file")
echo "orvelo: the page is at $address (Chrome, Edge or another Chromium-based browser; Ctrl+C stops it)"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] && command -v xdg-open >/dev/null; then
  xdg-open "$address" >/dev/null 2>&1 || true
fi
wait "$server"
