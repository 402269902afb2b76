#!/usr/bin/env bash
# The Windows downloads, made from the cross-build (`scripts/build.sh windows`):
#   build-windows/dist/orvelo-<version>-setup.exe      the installer (NSIS)
#   build-windows/dist/orvelo-<version>-windows-x64.zip   the same files, for no install
# Both carry stripped copies of the programs that the build's install rules ship
# (`cmake --install --strip`), so a program gets into both by its install() rule alone, and the
# README and the licence as README.txt and LICENSE.txt.
# Prints the two paths.
#
#   scripts/package-windows.sh [--built]    --built: packages the build as it stands, without
#                                           building first (the Windows tests, whose programs
#                                           run meanwhile and must not be linked anew under them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build=build-windows
case "${1:-}" in
  "") scripts/build.sh windows >/dev/null ;;
  --built) ;;
  *)
    echo "usage: scripts/package-windows.sh [--built]" >&2
    exit 2
    ;;
esac
fail() {
    echo "package-windows: $*" >&2
    exit 1
}
command -v makensis >/dev/null || fail "makensis missing; run scripts/install-deps.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "no project version in $build/CMakeCache.txt"
dist="$root/$build/dist"
stage=$(mktemp -d /tmp/orvelo-package.XXXXXX)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --strip --prefix "$stage/tree" >/dev/null
programs=("$stage/tree/bin/"*.exe)
[[ -e "${programs[0]}" ]] || fail "the install rules gave no programs"

# What both downloads hold. The texts as Notepad opens them on every Windows 10 and 11:
# Windows' line ends, and a byte-order mark that says UTF-8 (the README has Chinese in it).
files="$stage/files"
mkdir -p "$files"
cp "${programs[@]}" "$files/"
text_file() {  # source, target
    { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$1"; } >"$2"
}
text_file README.md "$files/README.txt"
text_file LICENSE "$files/LICENSE.txt"

# The installer's file list, one install line and one removal line per file.
{
    echo '!macro OrveloInstallFiles'
    for f in "$files"/*; do echo "  File \"$f\""; done
    echo '!macroend'
    echo '!macro OrveloRemoveFiles'
    for f in "$files"/*; do echo "  Delete \"\$INSTDIR\\$(basename "$f")\""; done
    echo '!macroend'
} >"$stage/files.nsh"

mkdir -p "$dist"
setup="$dist/orvelo-$version-setup.exe"
zip="$dist/orvelo-$version-windows-x64.zip"
# Written beside and renamed: a failed run leaves the last good download, never half of one.
makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DSTAGE=$files" "-DFILES=$stage/files.nsh" \
    "-DICON=$root/res/windows/orvelo.ico" "-DOUTFILE=$stage/setup.exe" \
    packaging/windows/orvelo.nsi >/dev/null
mkdir -p "$stage/zip"
cp -r "$files" "$stage/zip/orvelo-$version"
(cd "$stage/zip" && cmake -E tar cf "$stage/portable.zip" --format=zip "orvelo-$version")
mv "$stage/setup.exe" "$setup"
mv "$stage/portable.zip" "$zip"
echo "$setup"
echo "$zip"
