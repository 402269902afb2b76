#!/usr/bin/env bash
# Builds the libraries the Windows cross-build needs and Debian ships no mingw packages for:
# libjpeg-turbo, libpng, googletest, giflib and Google Benchmark, from Debian 12's own source
# packages, as static mingw-w64 libraries in a folder outside the repository:
# $ORVELO_MINGW_DEPS, by default ~/.cache/orvelo-mingw (the toolchain file looks there too).
#
# Idempotent: a library that is already built is left alone, so a second run costs nothing.
# The sources are fetched with apt-get source through a source list and apt state of this
# script's own, inside that folder: the system's apt configuration is never touched.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${ORVELO_MINGW_DEPS:-$HOME/.cache/orvelo-mingw}"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Raise when a recipe below changes, so that every cached library is built again.
recipe=1

mkdir -p "$deps"
exec 9>"$deps/lock"
flock 9  # one build at a time, whoever else (CI, a second checkout) runs this meanwhile

stamp_of() { echo "$prefix/.built-$1-r$recipe"; }
if [[ -f "$(stamp_of libjpeg-turbo)" && -f "$(stamp_of libpng1.6)" && -f "$(stamp_of googletest)" &&
      -f "$(stamp_of giflib)" && -f "$(stamp_of benchmark)" ]]; then
    exit 0
fi

echo "orvelo: building the mingw-w64 libraries in $deps (once)" >&2
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
cat >"$apt_dir/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_private=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State=$apt_dir"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt_dir"
    -o "Dir::Cache::archives=$apt_dir/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "Debug::NoLocking=1"
)
# The private lists belong to whoever runs this; apt's download sandbox user could not write them.
[[ $(id -u) -eq 0 ]] && apt_private+=(-o "APT::Sandbox::User=root")

jobs=$(nproc)
src_root="$deps/src"
mkdir -p "$src_root" "$prefix"
lists_fetched=0

# Unpacks Debian's source package $1 (with Debian's patches applied) and prints its folder.
fetch_source() {
    local package=$1
    local dir="$src_root/$package"
    if [[ ! -f "$dir/.unpacked" ]]; then
        if [[ $lists_fetched -eq 0 ]]; then
            apt-get "${apt_private[@]}" -qq update >&2
            lists_fetched=1
        fi
        rm -rf "$dir"
        mkdir -p "$dir"
        # The newest source first (security updates included); when a mirror lacks it, the
        # release's own.
        if ! (cd "$dir" && apt-get "${apt_private[@]}" -qq source "$package" >&2); then
            echo "orvelo: the newest $package source is unavailable; taking bookworm's release" >&2
            rm -rf "${dir:?}"/*
            (cd "$dir" && apt-get "${apt_private[@]}" -qq source "$package/bookworm" >&2)
        fi
        local unpacked
        unpacked=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
        mv "$unpacked" "$dir/tree"
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}

cmake_build() {
    local name=$1 source=$2
    shift 2
    local build="$deps/build/$name"
    rm -rf "$build"
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$deps/build-$name.log"
    cmake --build "$build" -j "$jobs" >>"$deps/build-$name.log"
    cmake --install "$build" >>"$deps/build-$name.log"
}

build_libjpeg_turbo() {
    local tree
    tree=$(fetch_source libjpeg-turbo)
    # REQUIRE_SIMD: the decoder benchmark compares against libjpeg-turbo at its real speed.
    cmake_build libjpeg-turbo "$tree" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DREQUIRE_SIMD=ON -DWITH_JPEG8=ON
}

build_libpng() {
    local tree
    tree=$(fetch_source libpng1.6)
    cmake_build libpng "$tree" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

build_googletest() {
    local tree
    tree=$(fetch_source googletest)
    cmake_build googletest "$tree" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_benchmark() {
    local tree
    tree=$(fetch_source benchmark)
    cmake_build benchmark "$tree" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DGIT_VERSION=0.0.0 \
        -DHAVE_STD_REGEX=ON -DHAVE_GNU_POSIX_REGEX=OFF -DHAVE_POSIX_REGEX=OFF \
        -DHAVE_STEADY_CLOCK=ON -DHAVE_THREAD_SAFETY_ATTRIBUTES=OFF
}

# giflib has a plain Makefile made for Unix shared libraries: its few C files are compiled here.
build_giflib() {
    local tree
    tree=$(fetch_source giflib)
    local build="$deps/build/giflib"
    rm -rf "$build"
    mkdir -p "$build" "$prefix/lib" "$prefix/include"
    local objects=()
    for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        [[ -f "$tree/$f.c" ]] || continue
        x86_64-w64-mingw32-gcc-posix -O2 -c "$tree/$f.c" -I "$tree" -o "$build/$f.o"
        objects+=("$build/$f.o")
    done
    rm -f "$prefix/lib/libgif.a"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "${objects[@]}"
    cp "$tree/gif_lib.h" "$prefix/include/"
}

for lib in libjpeg-turbo libpng1.6 googletest giflib benchmark; do
    [[ -f "$(stamp_of "$lib")" ]] && continue
    case $lib in
        libjpeg-turbo) build_libjpeg_turbo ;;
        libpng1.6) build_libpng ;;
        googletest) build_googletest ;;
        giflib) build_giflib ;;
        benchmark) build_benchmark ;;
    esac
    touch "$(stamp_of "$lib")"
    echo "orvelo: $lib built" >&2
done
