#!/usr/bin/env bash
# Installs the Debian 12 packages that orvelo's build, tests and benchmarks need, and what the
# window needs to run: Qt 6, a font with Chinese glyphs, and for tests a virtual X server; and
# the mingw-w64 cross compiler and Wine for the Windows build and its tests; the tools that
# check the Debian package.
# Idempotent: it installs only what is missing. Runs apt-get as root, through sudo when that
# works without a password prompt, or prints the command for the user to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  # Builds take what an earlier build compiled from ccache's cache (scripts/build.sh).
  ccache
  libjpeg62-turbo-dev libpng-dev libudev-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev libjpeg-turbo-progs
  # The peers of the picture benchmarks: GIFs fitted to the screen beside gifsicle
  # (bench/gif_fit_bench.cpp), JPEGs scaled beside ImageMagick.
  gifsicle imagemagick
  umockdev libumockdev-dev
  clang libclang-rt-14-dev
  # The formatting check of the test command (scripts/check-format.sh): the style is kept
  # with version 14.
  clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # Qt's own dialogs in Chinese for --chinese
  qt6-translations-l10n
  fonts-noto-cjk
  xvfb xauth at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
  # The page's tests (scripts/web-tests.sh): Debian's Chromium, headless, and Node.js to drive
  # it; Chromium brings udev with it.
  chromium nodejs
  # The Windows cross-build and its tests under Wine; dpkg-dev unpacks the Debian sources of
  # the libraries that have no mingw packages (scripts/mingw-deps.sh), nasm builds the SIMD
  # code of libjpeg-turbo.
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
  wine wine64
  # Wine's own fonts (Tahoma, Marlett), which the tests copy into their prefix, and NSIS for
  # the Windows installer (scripts/package-windows.sh).
  fonts-wine nsis
  # The Debian package and its checks (scripts/package.sh, scripts/package-tests.sh); the
  # package's runtime dependencies and recommended font are all above already, so installing
  # it in the test adds nothing else.
  lintian desktop-file-utils appstream man-db bash-completion x11-utils
  # The page: the core compiled to WebAssembly by Debian's Emscripten (with its clang, lld,
  # binaryen and the acorn its optimiser loads from Node), libjpeg-turbo and giflib built for it
  # from Debian's source packages (scripts/web-deps.sh).
  emscripten dpkg-dev
)

# scripts/web-deps.sh takes libjpeg-turbo and giflib with apt-get source, which reads the
# archive's source lists: where the system has none configured, a deb-src entry for the release
# is added beside its own list, the way Debian's deb822 sources are written.
source_list=/etc/apt/sources.list.d/orvelo-debian-src.sources
needs_sources=0
if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
  needs_sources=1
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 && $needs_sources -eq 0 ]] && exit 0

# The release's source packages from the archive the system already uses.
source_entries() {
  cat <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
}

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  if [[ $needs_sources -eq 1 ]]; then
    echo "orvelo: apt has no source lists; as root, write this into $source_list:" >&2
    source_entries >&2
  fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "orvelo: these packages are missing; install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [[ $needs_sources -eq 1 ]]; then
  echo "orvelo: adding Debian's source lists ($source_list)" >&2
  source_entries | "${as_root[@]}" tee "$source_list" >/dev/null
fi
"${as_root[@]}" apt-get update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "orvelo: installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
