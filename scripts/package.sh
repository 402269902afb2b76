#!/usr/bin/env bash
# Builds the Debian package orvelo_<version>_amd64.deb from the default build (build/) into
# build/package/, and prints its path. Install it with:
#   sudo apt install ./build/package/orvelo_<version>_amd64.deb
# --no-deps leaves out the check for missing Debian packages (the test command has made it).
# Without it, the page's site is built too and packed as build-web/orvelo-web-<version>.zip
# (scripts/package-web.sh), whose path is printed on standard error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
[[ "${1:-}" == "--no-deps" ]] || scripts/install-deps.sh

[[ -f build/build.ninja ]] || cmake --preset default >/dev/null
# Only what the package holds; the tests and benchmarks are not needed for it.
cmake --build --preset default --target orvelo orvelo-cli orvelo_compressed_docs >&2

out=build/package
rm -rf "$out"
mkdir -p "$out"
cpack --config build/CPackConfig.cmake -B "$out" >&2
rm -rf "$out/_CPack_Packages"

shopt -s nullglob
debs=("$out"/orvelo_*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
  echo "orvelo: cpack made no package in $out" >&2
  exit 1
fi
deb=${debs[0]}
# A rule folder chosen for source installs (ORVELO_UDEV_RULES_FOLDER in build/CMakeCache.txt)
# would take the rule out of the package's /usr/lib/udev/rules.d.
listing=$(dpkg-deb -c "$deb")
if ! grep -q ' \./usr/lib/udev/rules\.d/70-orvelo\.rules$' <<<"$listing"; then
  echo "orvelo: the package does not have the udev rule in /usr/lib/udev/rules.d; build/ sets" \
    "ORVELO_UDEV_RULES_FOLDER: run 'cmake --preset default -DORVELO_UDEV_RULES_FOLDER=' and try again" >&2
  rm -f "$deb"
  exit 1
fi
if [[ "${1:-}" != "--no-deps" ]]; then
  echo "orvelo: the page: $(scripts/package-web.sh)" >&2
fi
echo "$deb"
