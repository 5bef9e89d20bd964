#!/usr/bin/env bash
# Builds the libraries of the Windows cross-build (static, x86_64-w64-mingw32) from Debian 12's
# source packages into a sysroot under the Windows build tree:
#   SDL2, libjpeg-turbo (SIMD through NASM), libpng, libwebp, libtiff, giflib, FreeType,
#   GoogleTest (from Debian's googletest source in /usr/src/googletest).
# Dear ImGui is compiled by the project's own build from the same tree as the Linux build.
#
# Called by scripts/setup.sh, which exports fetch_source and resolve_version; run alone, it hands
# over to setup.sh.
# Each library keeps a stamp of its version and build recipe, so a second run only checks.
#   PELMORA_WIN_BUILD  the Windows build tree (default: build-windows in the repository)
#   PELMORA_WIN_JOBS   parallel compile jobs (default: the number of processors)
set -euo pipefail
root="${PELMORA_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
if ! declare -F fetch_source >/dev/null; then
    exec "$root/scripts/setup.sh"
fi
# fetch_source and prepare_apt_source (from setup.sh) read these names.
here="$root"
apt_src_dir="$root/third_party/.apt"
apt_src_ready=0

build="${PELMORA_WIN_BUILD:-$root/build-windows}"
sysroot="$build/sysroot"
work="$build/deps"
sources="$root/third_party/mingw-src"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${PELMORA_WIN_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
mingw_prefix="/usr/$triple"
mkdir -p "$sysroot/include" "$sysroot/lib" "$work" "$sources"

# Versions from bookworm's main suite (what the Linux build links, point releases included).
declare -A version=(
    [libsdl2]="2.26.5+dfsg-1"
    [libjpeg-turbo]="1:2.1.5-2"
    [libpng1.6]="1.6.39-2+deb12u5"
    [libwebp]="1.2.4-0.2+deb12u1"
    [tiff]="4.5.0-6+deb12u4"
    [giflib]="5.2.1-2.5+deb12u1"
    [freetype]="2.12.1+dfsg-5+deb12u4"
)

log() { echo "setup-windows: $*"; }

# ensure_source PKG: unpacks the pinned source into third_party/mingw-src/PKG once.
ensure_source() {
    local pkg="$1" dest="$sources/$1" pinned="${version[$1]}" ver
    if [ -f "$dest/.pelmora-pinned" ] && [ "$(cat "$dest/.pelmora-pinned")" = "$pinned" ]; then return 0; fi
    ver="$(resolve_version "$pkg" "$pinned")"
    fetch_source "$pkg" "$ver" "$dest"
    echo "$pinned" > "$dest/.pelmora-pinned"
}
src_of() { echo "$sources/$1"; }
src_version() { cat "$sources/$1/.pelmora-version"; }

# Common CMake options for a static library built with the project's toolchain.
cmake_lib() {
    local name="$1" src="$2"; shift 2
    local dir="$work/$name"
    rm -rf "$dir"
    cmake -S "$src" -B "$dir" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPELMORA_WIN_SYSROOT="$sysroot" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" \
        -DCMAKE_PREFIX_PATH="$sysroot" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
        -DZLIB_INCLUDE_DIR="$mingw_prefix/include" -DZLIB_LIBRARY="$mingw_prefix/lib/libz.a" \
        "$@" >"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; return 1; }
    cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || { tail -n 40 "$dir.log"; return 1; }
    cmake --install "$dir" >>"$dir.log" 2>&1 || { tail -n 20 "$dir.log"; return 1; }
}

build_sdl2() {
    cmake_lib sdl2 "$(src_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_STATIC_VCRT=OFF
}
build_jpeg() {
    cmake_lib jpeg "$(src_of libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=ON -DWITH_SIMD=ON -DWITH_JAVA=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
}
build_png() {
    cmake_lib png "$(src_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
}
build_webp() {
    cmake_lib webp "$(src_of libwebp)" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
        -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
        -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
        -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON
}
build_tiff() {
    cmake_lib tiff "$(src_of tiff)" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
        -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF \
        -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dpixarlog=ON \
        -DJPEG_INCLUDE_DIR="$sysroot/include" -DJPEG_LIBRARY="$sysroot/lib/libjpeg.a"
}
build_freetype() {
    cmake_lib freetype "$(src_of freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}
# giflib has no CMake build: its library sources are compiled directly.
build_gif() {
    local src dir="$work/gif"
    src="$(src_of giflib)"
    rm -rf "$dir"; mkdir -p "$dir"
    local objs=() f
    for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        "$triple-gcc-posix" -O2 -std=gnu99 -w -c "$src/$f.c" -o "$dir/$f.o" &
        objs+=("$dir/$f.o")
    done
    wait
    rm -f "$sysroot/lib/libgif.a"
    "$triple-gcc-ar-posix" rcs "$sysroot/lib/libgif.a" "${objs[@]}"
    cp "$src/gif_lib.h" "$sysroot/include/"
}
build_gtest() {
    cmake_lib gtest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
        -Dgtest_disable_pthreads=ON
}

# What each library's stamp depends on: its pinned version, its recipe and the toolchain file.
stamp_of() {
    local name="$1" ver
    case "$name" in
        sdl2) ver="$(src_version libsdl2)" ;; jpeg) ver="$(src_version libjpeg-turbo)" ;;
        png) ver="$(src_version libpng1.6)" ;; webp) ver="$(src_version libwebp)" ;;
        tiff) ver="$(src_version tiff)+jpeg$(src_version libjpeg-turbo)" ;;
        gif) ver="$(src_version giflib)" ;; freetype) ver="$(src_version freetype)" ;;
        gtest) ver="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)" ;;
    esac
    printf '%s\n%s\n%s\n' "$ver" "$(declare -f "build_$name" | sha1sum | cut -c1-16)" \
        "$(sha1sum < "$toolchain" | cut -c1-16)"
}

build_one() {
    local name="$1" stamp="$sysroot/.stamp-$1" want
    want="$(stamp_of "$name")"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
    local t0=$SECONDS
    "build_$name"
    echo "$want" > "$stamp"
    log "$name built in $((SECONDS - t0)) s"
}

# The sources are fetched one after another (one apt state); the builds then run side by side,
# each with the whole processor count (Ninja shares them well enough), tiff after jpeg.
t0=$SECONDS
for pkg in libsdl2 libjpeg-turbo libpng1.6 libwebp tiff giflib freetype; do
    ensure_source "$pkg"
done
pids=()
build_one gif
( build_one jpeg && build_one tiff ) & pids+=($!)
build_one sdl2 & pids+=($!)
build_one png & pids+=($!)
build_one webp & pids+=($!)
build_one freetype & pids+=($!)
build_one gtest & pids+=($!)
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ "$failed" -eq 0 ] || { echo "setup-windows: a library failed to build (logs in $work)" >&2; exit 1; }
log "sysroot ready in $sysroot ($((SECONDS - t0)) s)"
