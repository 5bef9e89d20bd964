# Helpers shared by the process tests of both builds (sourced by lib.sh and lib_windows.sh, which
# set EXE and WORK and know how the viewer is started). WAIT_STEPS: how many 50 ms steps to
# wait for a window or a title.

started_pids=()
cleanup() {
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# await_window SEARCH_ARGS...: waits until `xdotool search SEARCH_ARGS` finds the viewer's window
# (started as VIEWER_PID, which must not end first); sets WINDOW.
await_window() {
  WINDOW=""
  for _ in $(seq 1 "${WAIT_STEPS:-200}"); do
    WINDOW=$(xdotool search "$@" 2>/dev/null | head -n1 || true)
    [ -n "$WINDOW" ] && return 0
    if ! kill -0 "$VIEWER_PID" 2>/dev/null; then
      local code=0
      wait "$VIEWER_PID" || code=$?
      fail "the viewer ended (exit code $code) before its window showed: $(tail -c 400 "$WORK/stderr.txt" 2>/dev/null)"
    fi
    sleep 0.05
  done
  fail "no window appeared"
}

window_title() { xdotool getwindowname "$WINDOW"; }

# wait_for_title TEXT: waits until the window title equals TEXT.
wait_for_title() {
  for _ in $(seq 1 "${WAIT_STEPS:-200}"); do
    [ "$(window_title 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "title is '$(window_title)', expected '$1'"
}

screenshot() { import -window root "$WORK/$1.png"; }
