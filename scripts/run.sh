#!/usr/bin/env bash
# Installs what is missing, builds, and runs orvelo-cli with the arguments given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" default >&2
exec "$root/build/bin/orvelo-cli" "$@"
