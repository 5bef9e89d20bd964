#!/usr/bin/env bash
# Clicks and keys in the real window show their result at once, with no further input:
# - a click on the empty screen's help button draws the whole help window, and a click on its
#   close button takes it away (the screen then stays as it is when the pointer moves);
# - a memo-tool click lands where the pointer is (the window's own pointer position, also on
#   the frames after a move), and the text typed right after the click (in the same burst of
#   events) arrives whole: a memo typed at once reads as wide as one typed after a pause.
# Screenshots of both themes are left in the work folder for a look.
source "$(dirname "$0")/lib.sh"
# A viewer with marks on its picture holds a terminate signal back like a close: end it for sure.
trap 'for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done' EXIT

pics="$WORK/pics"
mkdir -p "$pics"
convert -size 600x400 xc:'rgb(64,128,192)' "$pics/plain.png"

shoot() {
  sleep 0.5
  SHOT="$WORK/$1.png"
  screenshot "$1"
}
# shoot_until NAME CHECK: screenshots until CHECK holds for one (the window's title is set before
# its first frame is drawn), for a few seconds at most.
shoot_until() {
  for _ in $(seq 1 20); do
    shoot "$1"
    "$2" && return 0
  done
  return 1
}
# same SHOT SHOT: the two screenshots are equal.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
# nudge: moves the pointer away and back, which makes the program draw again.
nudge() { xdotool mousemove_relative 1 0; sleep 0.1; xdotool mousemove_relative -- -1 0; }
# settled NAME: screenshots until the screen stays as it is (a busy machine may be slow to
# draw), then another after a nudge; the screen must already have been final.
settled() {
  local first="$WORK/$1.png" _
  shoot "$1-previous"
  for _ in $(seq 1 20); do
    shoot "$1"
    same "$WORK/$1-previous.png" "$SHOT" && break
    cp "$SHOT" "$WORK/$1-previous.png"
  done
  nudge
  shoot "$1-again"
  same "$first" "$SHOT" || fail "$1: the screen changed only after the pointer moved ($theme)"
  SHOT=$first
}

for theme in light dark; do
  if [ "$theme" = dark ]; then
    printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini"; BUTTON="rgb(40,76,119)"
  else
    rm -f "$WORK/bin/pelmora.ini"; BUTTON="rgb(179,213,253)"
  fi

  # The help window, opened and closed by clicks.
  start_viewer
  wait_for_title "모아빛 이미지 뷰어"
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  # The empty screen's card stands in the view's centre, below the window's centre.
  open_button() {
    read -r OW OH OX OY <<<"$(colour_box "$SHOT" "rgb(37,99,235)" 0 "${WIDTH}x$((HEIGHT / 2))+$X+$((Y + HEIGHT / 2))")"
    [ -n "${OW:-}" ]
  }
  shoot_until "empty-$theme" open_button || fail "no open button on the empty screen ($theme)"
  # The help button stands right of the open button, on its row.
  xdotool mousemove $((OX + OW + 90)) $((OY + OH / 2)); sleep 0.3
  xdotool click 1
  settled "help-$theme"
  # The close button, the one standard button of the help window's lower half (the window is
  # 610 x 490 points, centred on the main window).
  HELP_LOWER="610x245+$((X + WIDTH / 2 - 305))+$((Y + HEIGHT / 2))"
  read -r CW CH CX CY <<<"$(colour_box "$SHOT" "$BUTTON" 0 "$HELP_LOWER")"
  [ -n "${CW:-}" ] || fail "the help button's click did not show the help window and its close button ($theme)"
  xdotool mousemove $((CX + CW / 2)) $((CY + CH / 2)); sleep 0.3
  xdotool click 1
  settled "closed-$theme"
  [ -z "$(colour_box "$SHOT" "$BUTTON" 0 "$HELP_LOWER")" ] || fail "the help window stayed after its close click ($theme)"
  close_viewer
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE ($theme)"

  # Memos: one typed right after its click, one after a pause.
  start_viewer "$pics/plain.png"
  wait_for_title "plain.png - 모아빛 이미지 뷰어"
  picture() {
    read -r PW PH X0 Y0 <<<"$(colour_box "$SHOT" "rgb(64,128,192)" 1%)"
    [ "${PW:-0}" = 600 ] && [ "${PH:-0}" = 400 ]
  }
  shoot_until "picture-$theme" picture || fail "picture not found at actual size ($theme)"
  xdotool key --window "$WINDOW" t; sleep 0.2
  xdotool mousemove $((X0 + 100)) $((Y0 + 100)); sleep 0.3
  xdotool click 1 type --delay 1 abc; sleep 0.3
  xdotool key --window "$WINDOW" ctrl+Return; sleep 0.3
  xdotool mousemove $((X0 + 100)) $((Y0 + 250)); sleep 0.3
  xdotool click 1; sleep 0.5
  nudge; sleep 0.3
  xdotool type --delay 30 abc; sleep 0.3
  xdotool key --window "$WINDOW" ctrl+Return
  xdotool mousemove $((X0 + 590)) $((Y0 + 390))
  red="rgb(235,45,45)"
  memos() {
    read -r AW AH AX AY <<<"$(colour_box "$SHOT" "$red" 12% "200x60+$((X0 + 80))+$((Y0 + 80))")"
    read -r BW BH BX BY <<<"$(colour_box "$SHOT" "$red" 12% "200x60+$((X0 + 80))+$((Y0 + 230))")"
    [ -n "${AW:-}" ] && [ -n "${BW:-}" ]
  }
  shoot_until "memos-$theme" memos || fail "no memos at the click points: '${AW:-}' '${BW:-}' ($theme)"
  # The text starts just right of and below the point clicked.
  for v in $((AX - X0 - 100)) $((AY - Y0 - 100)) $((BX - X0 - 100)) $((BY - Y0 - 250)); do
    [ "$v" -ge 0 ] && [ "$v" -le 12 ] || fail "memo text at ($AX,$AY) and ($BX,$BY), clicked at picture (100,100) and (100,250) ($theme)"
  done
  [ "$AW" = "$BW" ] || fail "the memo typed at once is $AW wide, the one typed after a pause $BW ($theme)"
  end_viewer
done
echo ok
