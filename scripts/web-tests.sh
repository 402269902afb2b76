#!/usr/bin/env bash
# The page's tests in a real browser: Debian's Chromium, headless, driven through its DevTools
# protocol by puppeteer-core (tests/web/, installed from its lockfile; it downloads no browser).
# The page's own part runs against a stand-in core; with the WebAssembly core built
# (scripts/build-web.sh) the device tests and the soak run against it over stand-in WebHID and
# Web Serial devices that wrap the simulator. Screenshots go to build-web/screenshots/.
#   scripts/web-tests.sh [node --test options or test files]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
chromium=${ORVELO_CHROMIUM:-/usr/bin/chromium}
if [[ ! -x "$chromium" ]]; then
  echo "orvelo: the page's tests need Chromium ($chromium); install it with scripts/install-deps.sh" >&2
  exit 1
fi
if ! command -v npm >/dev/null; then
  echo "orvelo: the page's tests need npm (Debian's npm package, or Node.js with npm)" >&2
  exit 1
fi
if [[ -x "$root/scripts/build-web.sh" && -z "${ORVELO_WEB_STAND_IN:-}" ]]; then
  "$root/scripts/build-web.sh" >&2
fi
# The device tests compare what the page sends with what orvelo-cli convert writes.
if [[ -f "$root/build-web/site/orvelo_core.js" && ! -x "$root/build/bin/orvelo-cli" ]]; then
  "$root/scripts/build.sh" default orvelo-cli >&2
fi
# The test pictures, where the build found them.
ORVELO_TESTDATA=${ORVELO_TESTDATA:-$("$root/scripts/testdata-folder.sh")}
export ORVELO_TESTDATA
cd "$root/tests/web"
export PUPPETEER_SKIP_DOWNLOAD=1
# Installed again only when the lockfile changed; from npm's cache when it has the packages.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --prefer-offline --no-audit --no-fund >&2
fi
export ORVELO_CHROMIUM="$chromium"
exec node --test --test-concurrency=1 --test-reporter=spec "$@"
