# Shared helpers for the process-level tests of the Windows build: each test runs pelmora.exe
# through wine in the test script's Xvfb display and wine prefix (scripts/test-windows.sh keeps
# one wineserver up), drives it with xdotool and checks what it wrote or showed.
# Usage in a test: source "$(dirname "$0")/lib_windows.sh"; EXE=$1; WORK=$2.

set -euo pipefail
EXE="$1"
WORK="$2"
rm -rf "$WORK"; mkdir -p "$WORK"
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: no WINEPREFIX (run through scripts/test-windows.sh)" >&2; exit 1; }
export WINEDEBUG=-all

# The program runs from a folder of its own, so the settings file beside it is the test's.
APP_DIR="$WORK/app"
mkdir -p "$APP_DIR"
cp "$EXE" "$APP_DIR/pelmora.exe"

WAIT_STEPS=400  # wine starts slower
source "$(dirname "${BASH_SOURCE[0]}")/lib_common.sh"

# The Windows form (Z:\...) of a path on this machine.
win_path() { winepath -w "$1" 2>/dev/null; }

# The prefix's %APPDATA% folder on this machine.
appdata_dir() {
  winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null
}

# start_viewer [ARGS...]: starts the program and waits for its window; sets VIEWER_PID, WINDOW.
start_viewer() {
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run through the test script)"
  wine "$APP_DIR/pelmora.exe" "$@" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
  VIEWER_PID=$!
  started_pids+=("$VIEWER_PID")
  await_window --onlyvisible --class 'pelmora\.exe'
}

# pixel_at SHOT X Y: the colour "r,g,b" of a screenshot pixel (screen coordinates).
pixel_at() {
  convert "$WORK/$1.png" -crop "1x1+$2+$3" +repage -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
}

# near R,G,B R,G,B TOLERANCE: whether two colours differ by at most TOLERANCE per channel.
near() {
  local IFS=,
  read -r a1 a2 a3 <<<"$1"; read -r b1 b2 b3 <<<"$2"
  local d
  for d in $((a1 - b1)) $((a2 - b2)) $((a3 - b3)); do
    [ "${d#-}" -le "$3" ] || return 1
  done
}

# close_viewer: the user's close (Alt+F4, which the system turns into a close request).
close_viewer() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key --window "$WINDOW" alt+F4
}
# wait_exit: sets VIEWER_EXIT to the program's exit code, or "timeout" when it is still running
# after 20 s. (Not in a subshell: only this shell can wait for the program.)
wait_exit() {
  for _ in $(seq 1 400); do
    kill -0 "$VIEWER_PID" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$VIEWER_PID" 2>/dev/null; then VIEWER_EXIT=timeout; return; fi
  VIEWER_EXIT=0
  wait "$VIEWER_PID" || VIEWER_EXIT=$?
}
