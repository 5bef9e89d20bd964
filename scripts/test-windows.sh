#!/usr/bin/env bash
# Builds the Windows tree (pelmora.exe and the unit tests, cross-compiled with mingw-w64) and runs
# its ctest through wine inside a private Xvfb display, with a wine prefix made fresh under the
# build tree and one wineserver kept up for the whole run. Extra arguments go to ctest.
#   PELMORA_WIN_BUILD  the Windows build tree (default: build-windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELMORA_WIN_BUILD:-$root/build-windows}"
export PELMORA_WIN_BUILD="$build"
sysroot="$build/sysroot"
jobs="$(nproc)"
t_start=$SECONDS
stamp() { echo "test-windows: $* ($((SECONDS - t_start)) s)"; }

# Packages, sources and the cross-built libraries (a second run only checks).
"$root/scripts/setup.sh"
stamp "sysroot ready"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DPELMORA_WIN_SYSROOT="$sysroot" >/dev/null
cmake --build "$build" -j "$jobs"
stamp "Windows tree built"

# A private display for the window tests and for wine's own desktop process.
# Xvfb picks a free display number and writes it once it is ready.
exec {display_fd}>"$build/display-number"
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 1 200); do [ -s "$build/display-number" ] && break; sleep 0.05; done
[ -s "$build/display-number" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
display=":$(tr -d '[:space:]' < "$build/display-number")"

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export DISPLAY="$display"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
server_up=0
cleanup() {
    if [ "$server_up" -eq 1 ]; then wineserver -k >/dev/null 2>&1 || true; wineserver -w 2>/dev/null || true; fi
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A fresh prefix: no Mono or Gecko prompts, and Hangul fonts where the program looks for the
# system's ones (wine has no malgun.ttf or malgunbd.ttf).
rm -rf "$WINEPREFIX"; mkdir -p "$WINEPREFIX"
# The server daemonizes itself and is kept up until the end (wineserver -k); its stdio and that
# of wine's service processes must not hold ctest's output pipes open.
wineserver -p </dev/null >/dev/null 2>&1
server_up=1
WINEDLLOVERRIDES="mscoree=d;mshtml=d" wineboot -i </dev/null >/dev/null 2>&1
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp /usr/share/fonts/truetype/nanum/NanumGothic.ttf "$fonts/malgun.ttf"
cp /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf "$fonts/malgunbd.ttf"
# A crashing test ends at once with its exception (wine prints the fault) instead of waiting for
# winedbg to read the test program's debug information.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    </dev/null >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
stamp "wine prefix ready"

cd "$build"
code=0
ctest --output-on-failure -j "$jobs" --timeout 300 "$@" || code=$?
stamp "ctest under wine done"
exit "$code"
