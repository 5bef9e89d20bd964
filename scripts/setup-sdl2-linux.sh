#!/usr/bin/env bash
# Builds the SDL2 of the Linux build (static, with its IBus support) from Debian 12's
# source package, with scripts/sdl2-ibus-keys.patch applied, into third_party/sdl2-linux. The
# packaged library drops or misorders the keys that an input method hands back (space or Enter
# after a Korean syllable); the patch mends that. libsdl2-dev stays installed for the headers of
# the libraries SDL loads at run time.
#
# Called by scripts/setup.sh, which exports fetch_source; run alone, it hands over to setup.sh.
# The build keeps a stamp of the source version, the patch and this recipe, so a second run
# only checks.
set -euo pipefail
root="${PELMORA_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
if ! declare -F fetch_source >/dev/null; then
    exec "$root/scripts/setup.sh"
fi
# fetch_source and prepare_apt_source (from setup.sh) read these names.
here="$root"
apt_src_dir="$root/third_party/.apt"
apt_src_ready=0

# The version Debian 12 ships (and the Windows build builds); a point release that replaces it
# is taken in its place.
pinned="2.26.5+dfsg-1"
patch_file="$root/scripts/sdl2-ibus-keys.patch"
src="$root/third_party/sdl2-linux-src"
prefix="$root/third_party/sdl2-linux"
work="$root/third_party/.sdl2-linux-build"

build_sdl2_linux() {
    rm -rf "$work"
    cmake -S "$src" -B "$work" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON \
        -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_IBUS=ON -DSDL_DBUS=ON \
        >"$work.log" 2>&1 || { tail -n 30 "$work.log"; return 1; }
    cmake --build "$work" -j "$(nproc)" >>"$work.log" 2>&1 || { tail -n 40 "$work.log"; return 1; }
    rm -rf "$prefix"
    cmake --install "$work" >>"$work.log" 2>&1 || { tail -n 20 "$work.log"; return 1; }
    rm -rf "$work"
}

want="$(printf '%s\n%s\n%s\n' "$pinned" "$(sha1sum < "$patch_file" | cut -c1-16)" \
    "$(declare -f build_sdl2_linux | sha1sum | cut -c1-16)")"
stamp="$prefix/.pelmora-stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi

t0=$SECONDS
prepare_apt_source
avail="$(apt-cache "${apt_opts[@]}" showsrc libsdl2 2>/dev/null | awk '/^Version:/{print $2}')"
ver="$pinned"
if ! grep -qxF -- "$pinned" <<<"$avail"; then
    ver="$(grep -F -- "${pinned%-*}-" <<<"$avail" | grep -v -- '+deb13' | sort -V | tail -n 1 || true)"
    [ -n "$ver" ] || { echo "setup-sdl2-linux: no source of libsdl2 ${pinned%-*} in the archive" >&2; exit 1; }
fi
# A fresh tree each time, so the patch always meets the source it was made for.
rm -rf "$src"
fetch_source libsdl2 "$ver" "$src"
patch -d "$src" -p1 --quiet --forward < "$patch_file"
build_sdl2_linux
echo "$want" > "$stamp"
echo "setup-sdl2-linux: SDL2 $ver built with the input-method patch in $((SECONDS - t0)) s"
