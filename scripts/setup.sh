#!/usr/bin/env bash
# One-time (and idempotent) set-up of a Debian 12 machine for building and testing the viewer:
# installs the Debian packages that are missing, fetches the Dear ImGui source package into
# third_party/ (never committed) and builds SDL2 there from Debian's source with the
# input-method patch (see below). A second run only checks and returns.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

# Dear ImGui: any 1.92 release from 1.92.2 on, from Debian's testing suite, else from unstable
# (once testing has moved past 1.92). A tree already fetched in that range is kept.
IMGUI_MIN="1.92.2"
IMGUI_BELOW="1.93~"
IMGUI_SUITES=(testing unstable)
IMGUI_DIR="$here/third_party/imgui"

linux_packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libgl-dev libturbojpeg0-dev libpng-dev libwebp-dev libtiff-dev libgif-dev
  libfreetype-dev zlib1g-dev libgtk-3-dev libglib2.0-dev libx11-dev libxrandr-dev libxcb1-dev libxcb-shm0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev
  fonts-nanum fonts-dejavu-core
  xvfb xauth xdotool x11-utils imagemagick libgl1-mesa-dri mesa-utils dbus dbus-x11 xclip xdg-utils
  ibus ibus-hangul
  cups-daemon cups-client cups-filters ghostscript poppler-utils
  dpkg-dev patch clang libclang-rt-14-dev
)
if [ "${PELMORA_WINDOWS:-auto}" != "off" ] && [ -f "$here/scripts/windows-packages.txt" ]; then
  mapfile -t win_packages < <(grep -v '^#' "$here/scripts/windows-packages.txt" | tr ' ' '\n' | sed '/^$/d')
else
  win_packages=()
fi

missing=()
for p in "${linux_packages[@]}" "${win_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Private source list for `apt-get source`: the machine's own mirror (taken from its apt
# configuration), with suites chosen here; the system's apt state is not touched.
mirror_uri() {
  local uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/{u=$2} /^Suites:/{ if ($0 ~ /bookworm( |$)/ && u !~ /security/) {print u; exit} }' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" && $3 ~ /^bookworm$/ {print $2; exit}' /etc/apt/sources.list)
  fi
  echo "$uri"
}

apt_src_dir="$here/third_party/.apt"
apt_src_ready=0
prepare_apt_source() {
  [ "$apt_src_ready" -eq 1 ] && return 0
  local uri keyring
  uri="$(mirror_uri)"
  if [ -z "$uri" ]; then echo "setup: cannot find the machine's Debian mirror" >&2; exit 1; fi
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$apt_src_dir/lists/partial" "$apt_src_dir/cache/archives/partial"
  cat > "$apt_src_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] $uri bookworm main
deb-src [signed-by=$keyring] $uri trixie main
deb-src [signed-by=$keyring] $uri testing main
deb-src [signed-by=$keyring] $uri unstable main
LIST
  apt_opts=(-o Dir::Etc::SourceList="$apt_src_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
            -o Dir::State::Lists="$apt_src_dir/lists" -o Dir::Cache="$apt_src_dir/cache"
            -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq
  apt_src_ready=1
}
# fetch_source PACKAGE VERSION DEST: unpacks Debian's source package into DEST (once).
fetch_source() {
  local pkg="$1" ver="$2" dest="$3"
  if [ -f "$dest/.pelmora-version" ] && [ "$(cat "$dest/.pelmora-version")" = "$ver" ]; then return 0; fi
  prepare_apt_source
  local tmp; tmp="$(mktemp -d "$here/third_party/.fetch.XXXXXX")"
  (cd "$tmp" && apt-get "${apt_opts[@]}" source -qq --download-only "$pkg=$ver" >/dev/null &&
     dpkg-source --no-check -x ./*.dsc src >/dev/null)
  rm -rf "$dest"; mkdir -p "$(dirname "$dest")"
  mv "$tmp/src" "$dest"; rm -rf "$tmp"
  echo "$ver" > "$dest/.pelmora-version"
}

# A pinned version can leave the archive when a point release replaces it: then the newest
# bookworm version of the same upstream release is taken instead (the Debian revision differs).
resolve_version() {
    local pkg="$1" pinned="$2"
    prepare_apt_source >&2
    local avail; avail="$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | awk '/^Version:/{print $2}')"
    if grep -qxF -- "$pinned" <<<"$avail"; then echo "$pinned"; return; fi
    local upstream="${pinned%-*}" alt
    alt="$(grep -F -- "$upstream-" <<<"$avail" | grep -v -- '+deb13' | sort -V | tail -n 1 || true)"
    if [ -z "$alt" ]; then
        echo "setup: no source of $pkg $upstream in the archive" >&2; return 1
    fi
    echo "setup: $pkg $pinned is gone from the archive, using $alt" >&2
    echo "$alt"
}

imgui_version_usable() {
  [ -n "$1" ] && dpkg --compare-versions "$1" ge "$IMGUI_MIN" && dpkg --compare-versions "$1" lt "$IMGUI_BELOW"
}
# The version to fetch: the first suite in IMGUI_SUITES whose imgui source is in range.
resolve_imgui_version() {
  local suite ver
  for suite in "${IMGUI_SUITES[@]}"; do
    ver="$(apt-cache "${apt_opts[@]}" madison imgui 2>/dev/null |
           awk -F'|' -v s="$suite/" '$3 ~ /Sources/ && index($3, s) {gsub(/ /, "", $2); print $2; exit}')"
    if imgui_version_usable "$ver"; then echo "$ver"; return 0; fi
  done
  echo "setup: no Dear ImGui source from $IMGUI_MIN below $IMGUI_BELOW in ${IMGUI_SUITES[*]}" >&2
  return 1
}

mkdir -p "$here/third_party"
imgui_have="$(cat "$IMGUI_DIR/.pelmora-version" 2>/dev/null || true)"
if ! imgui_version_usable "$imgui_have"; then
  prepare_apt_source
  imgui_want="$(resolve_imgui_version)"
  echo "setup: fetching Dear ImGui $imgui_want${imgui_have:+ (in place of $imgui_have)}"
  fetch_source imgui "$imgui_want" "$IMGUI_DIR"
fi

# SDL2 for the Linux build (static, with its IBus support), from Debian 12's source package
# with scripts/sdl2-ibus-keys.patch applied, into third_party/sdl2-linux. The packaged library
# drops or misorders the keys that an input method hands back (space or Enter after a Korean
# syllable); the patch mends that. libsdl2-dev stays installed for the headers of the
# libraries SDL loads at run time. A stamp of the source version, the patch and the recipe
# makes a second run only check. The version is the one Debian 12 ships (and the Windows
# build builds).
sdl2_pinned="2.26.5+dfsg-1"
sdl2_patch="$here/scripts/sdl2-ibus-keys.patch"
sdl2_src="$here/third_party/sdl2-linux-src"
sdl2_prefix="$here/third_party/sdl2-linux"
sdl2_work="$here/third_party/.sdl2-linux-build"
build_sdl2_linux() {
    rm -rf "$sdl2_work"
    cmake -S "$sdl2_src" -B "$sdl2_work" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$sdl2_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON \
        -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_IBUS=ON -DSDL_DBUS=ON \
        >"$sdl2_work.log" 2>&1 || { tail -n 30 "$sdl2_work.log"; return 1; }
    cmake --build "$sdl2_work" -j "$(nproc)" >>"$sdl2_work.log" 2>&1 || { tail -n 40 "$sdl2_work.log"; return 1; }
    rm -rf "$sdl2_prefix"
    cmake --install "$sdl2_work" >>"$sdl2_work.log" 2>&1 || { tail -n 20 "$sdl2_work.log"; return 1; }
    rm -rf "$sdl2_work"
}

sdl2_want="$(printf '%s\n%s\n%s\n' "$sdl2_pinned" "$(sha1sum < "$sdl2_patch" | cut -c1-16)" \
    "$(declare -f build_sdl2_linux | sha1sum | cut -c1-16)")"
if [ ! -f "$sdl2_prefix/.pelmora-stamp" ] || [ "$(cat "$sdl2_prefix/.pelmora-stamp")" != "$sdl2_want" ]; then
  t0=$SECONDS
  sdl2_ver="$(resolve_version libsdl2 "$sdl2_pinned")"
  # A fresh tree each time, so the patch always meets the source it was made for.
  rm -rf "$sdl2_src"
  fetch_source libsdl2 "$sdl2_ver" "$sdl2_src"
  patch -d "$sdl2_src" -p1 --quiet --forward < "$sdl2_patch"
  build_sdl2_linux
  echo "$sdl2_want" > "$sdl2_prefix/.pelmora-stamp"
  echo "setup: SDL2 $sdl2_ver built with the input-method key patch in $((SECONDS - t0)) s"
fi

# The Windows cross-build's libraries, when that part of the set-up is present.
if [ "${#win_packages[@]}" -gt 0 ] && [ -x "$here/scripts/setup-windows.sh" ]; then
  export -f fetch_source prepare_apt_source mirror_uri resolve_version
  PELMORA_ROOT="$here" "$here/scripts/setup-windows.sh"
fi
