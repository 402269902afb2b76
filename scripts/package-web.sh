#!/usr/bin/env bash
# Makes build-web/orvelo-web-<version>.zip from the page's site (build-web/site/, built by
# scripts/build-web.sh), and prints its path: a site that works from any static host (its
# service worker adds the isolation headers that such a host may not send). The version is the
# one in project() of CMakeLists.txt.
#   scripts/package-web.sh [--no-build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
[[ "${1:-}" == "--no-build" ]] || scripts/build-web.sh >&2
site=build-web/site
if [[ ! -f "$site/index.html" ]]; then
  echo "orvelo: no site in $site to pack (build it with scripts/build-web.sh)" >&2
  exit 1
fi
version=$(sed -n 's/^project(orvelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="build-web/orvelo-web-$version.zip"
python3 - "$site" "$zip" <<'PY'
import os, sys, zipfile
site, out = sys.argv[1], sys.argv[2]
tmp = out + ".tmp"
# Sorted names and one fixed time: the same site always makes the same archive.
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(site):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, site), (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
os.replace(tmp, out)
PY
echo "$zip"
