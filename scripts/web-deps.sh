#!/usr/bin/env bash
# Builds the two libraries the page's core links, libjpeg-turbo (the encoder of "jpg.bin") and
# giflib (the writer of fitted GIFs), for WebAssembly with Debian's Emscripten, from Debian 12's
# own source packages, into a folder outside the repository: $ORVELO_WEB_DEPS, by default
# ~/.cache/orvelo-web (cmake/emscripten-wasm.cmake looks there too). The same versions as the
# native libraries, so that the page writes the same bytes as orvelo-cli.
#
# Idempotent: a library already built is left alone, so a second run costs nothing. The sources
# come from `apt-get source` through the system's source lists (scripts/install-deps.sh adds the
# archive's deb-src entry where there is none); nothing is fetched from anywhere else.
set -euo pipefail
shopt -s inherit_errexit

deps="${ORVELO_WEB_DEPS:-$HOME/.cache/orvelo-web}"
prefix="$deps/prefix"
# Raise when a recipe below changes, so that every cached library is built again.
recipe=1
# Every object of a threaded WebAssembly module must be built for shared memory, the
# libraries' too.
cflags="-O2 -pthread"
# Debian's Node keeps the optimiser's acorn here.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$deps"
exec 9>"$deps/lock"
flock 9  # one build at a time, whoever else runs this meanwhile

stamp_of() { echo "$prefix/.built-$1-r$recipe"; }
if [[ -f "$(stamp_of libjpeg-turbo)" && -f "$(stamp_of giflib)" ]]; then
    exit 0
fi
for tool in emcmake emcc emar; do
    if ! command -v "$tool" >/dev/null; then
        echo "orvelo: $tool is missing: run scripts/install-deps.sh first" >&2
        exit 1
    fi
done

echo "orvelo: building libjpeg-turbo and giflib for WebAssembly in $deps (once)" >&2
src_root="$deps/src"
mkdir -p "$src_root" "$prefix/lib" "$prefix/include"

# As root, apt's download sandbox user could not write into this folder.
apt_options=()
[[ $(id -u) -eq 0 ]] && apt_options+=(-o "APT::Sandbox::User=root")

# Unpacks Debian's source package $1 (with Debian's patches applied) and prints its folder.
fetch_source() {
    local package=$1
    local dir="$src_root/$package"
    if [[ ! -f "$dir/.unpacked" ]]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        if ! (cd "$dir" && apt-get "${apt_options[@]}" -qq source "$package" >&2); then
            echo "orvelo: apt-get source $package failed: does apt have a deb-src entry for" \
                "bookworm? scripts/install-deps.sh adds one" >&2
            exit 1
        fi
        local unpacked
        unpacked=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
        mv "$unpacked" "$dir/tree"
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}

# Under Emscripten, libjpeg-turbo's configure test reads the size of size_t wrongly (9): it is
# told instead. No SIMD (its assembler is for real processors) and the turbojpeg API is not
# needed: only the static libjpeg, with the jpeg62 interface that Debian's libjpeg62-turbo has.
build_libjpeg_turbo() {
    local tree build
    tree=$(fetch_source libjpeg-turbo)
    build="$deps/build/libjpeg-turbo"
    rm -rf "$build"
    emcmake cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_C_FLAGS_RELEASE="-DNDEBUG" \
        -DWITH_SIMD=0 -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 \
        -DSIZE_T=4 -DHAVE_SIZE_T=TRUE >"$deps/build-libjpeg-turbo.log" 2>&1
    nice cmake --build "$build" --target jpeg-static -j 2 >>"$deps/build-libjpeg-turbo.log" 2>&1
    cp "$build/libjpeg.a" "$prefix/lib/"
    cp "$build/jconfig.h" "$tree/jpeglib.h" "$tree/jmorecfg.h" "$tree/jerror.h" "$prefix/include/"
}

# giflib has a plain Makefile made for Unix shared libraries: its few C files are compiled here,
# with the header from the same source.
build_giflib() {
    local tree build
    tree=$(fetch_source giflib)
    build="$deps/build/giflib"
    rm -rf "$build"
    mkdir -p "$build"
    local objects=()
    for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        [[ -f "$tree/$f.c" ]] || continue
        # shellcheck disable=SC2086
        nice emcc $cflags -c "$tree/$f.c" -I "$tree" -o "$build/$f.o"
        objects+=("$build/$f.o")
    done
    rm -f "$prefix/lib/libgif.a"
    emar rcs "$prefix/lib/libgif.a" "${objects[@]}"
    cp "$tree/gif_lib.h" "$prefix/include/"
}

for lib in libjpeg-turbo giflib; do
    [[ -f "$(stamp_of "$lib")" ]] && continue
    case $lib in
        libjpeg-turbo) build_libjpeg_turbo ;;
        giflib) build_giflib ;;
    esac
    touch "$(stamp_of "$lib")"
    echo "orvelo: $lib built for WebAssembly" >&2
done
