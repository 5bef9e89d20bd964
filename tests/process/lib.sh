# Shared helpers for the process-level tests: each test starts the real program in an Xvfb
# display of its own (so tests running at once never see each other's windows), drives it with
# xdotool and checks what it wrote or showed.
# Usage in a test: source "$(dirname "$0")/lib.sh"; EXE=$1; WORK=$2.

set -euo pipefail
EXE="$1"
WORK="$2"
rm -rf "$WORK"; mkdir -p "$WORK/bin"
# A copy of the program in a folder of its own: the settings file beside it is this test's.
cp "$EXE" "$WORK/bin/pelmora"
EXE="$WORK/bin/pelmora"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

source "$(dirname "${BASH_SOURCE[0]}")/lib_common.sh"

# The test's own display; Xvfb picks a free number and writes it once it is ready.
exec {display_fd}>"$WORK/display-number"
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
started_pids+=("$!")
exec {display_fd}>&-
for _ in $(seq 1 200); do [ -s "$WORK/display-number" ] && break; sleep 0.05; done
[ -s "$WORK/display-number" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' < "$WORK/display-number")"

# start_viewer [ARGS...]: starts the program and waits for its window; sets VIEWER_PID and WINDOW.
start_viewer() {
  "$EXE" "$@" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
  VIEWER_PID=$!
  started_pids+=("$VIEWER_PID")
  await_window --all --pid "$VIEWER_PID" --class pelmora
}

# close_viewer: the close request a window manager sends for its close button.
close_viewer() {
  "${PELMORA_X11_CLOSE:?}" "$WINDOW" || fail "could not send the close request"
}
# end_viewer: a close request, then the viewer ended for sure (one with marks on its picture holds
# the close back for the unsaved-changes question).
end_viewer() {
  close_viewer
  for _ in $(seq 1 20); do kill -0 "$VIEWER_PID" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$VIEWER_PID" 2>/dev/null || true
  wait "$VIEWER_PID" 2>/dev/null || true
}
# wait_exit: waits for the viewer to end and sets EXIT_CODE.
wait_exit() {
  EXIT_CODE=0
  wait "$VIEWER_PID" || EXIT_CODE=$?
}
