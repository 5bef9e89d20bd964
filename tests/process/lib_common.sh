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

# colour_box SHOT COLOUR FUZZ [CROP]: the bounding box "W H X Y" (screen coordinates) of a
# screenshot's pixels of a colour (within FUZZ, such as 0 or 12%), inside CROP (WxH+X+Y) when
# given; empty when there are none.
colour_box() {
  local crop=() geom
  [ -n "${4:-}" ] && crop=(-crop "$4" +repage)
  geom=$(convert "$1" "${crop[@]}" -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%@' info: 2>/dev/null || true)
  # %@ gives WxH+X+Y relative to the crop; an image without the colour gives 0x0.
  [[ "$geom" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
  [ "${BASH_REMATCH[1]}" -gt 0 ] || return 0
  local ox=0 oy=0
  if [ -n "${4:-}" ]; then ox=${4#*+}; oy=${ox#*+}; ox=${ox%+*}; fi
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $((BASH_REMATCH[3] + ox)) $((BASH_REMATCH[4] + oy))"
}

# click_register_button ACCENT SHOT: opens the help window (F1) on its first page, scrolls the
# page to its foot and clicks the register button there: the lowest thing in the accent colour
# within the help window (610 x 490, centred on the main window), a filled button at least
# 230 x 32. The screenshot SHOT shows where it was found; sets HELP (the help window's area),
# BUTTON ("W H X Y") and X, Y, WIDTH, HEIGHT (the main window's place).
click_register_button() {
  xdotool mousemove 5 5
  xdotool key --window "$WINDOW" F1
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  HELP="610x490+$((X + WIDTH / 2 - 305))+$((Y + HEIGHT / 2 - 245))"
  sleep 0.5
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.2
  xdotool click --repeat 6 --delay 50 5
  BUTTON=""
  for _ in $(seq 1 40); do
    sleep 0.3
    screenshot "$2"
    BUTTON=$(colour_box "$WORK/$2.png" "$1" 0 "$HELP")
    [ -n "$BUTTON" ] && break
  done
  local w h x y
  read -r w h x y <<<"$BUTTON"
  [ -n "${w:-}" ] && [ "$h" -ge 32 ] || fail "no register button in the help window: '$BUTTON'"
  xdotool mousemove $((x + 60)) $((y + h - 12)); sleep 0.3
  xdotool click 1
}
