#!/usr/bin/env bash
# Drawing on a plain picture in the real window: a memo is typed, a rectangle, a straight pen
# line, a freehand pen curve and a highlighter stroke are drawn with the pointer; the screenshot must show the
# mark colour where each mark was drawn (and the picture's own colour elsewhere). Ctrl+Z takes
# the newest mark away, Ctrl+Y brings it back, and the eraser removes the mark it is clicked on.
# Screenshots of both themes are left in the work folder for a look.
source "$(dirname "$0")/lib.sh"
# A viewer with marks on its picture holds a terminate signal back like a close: end it for sure.
trap 'for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done' EXIT

pics="$WORK/pics"
mkdir -p "$pics"
# A plain picture in one colour that nothing else on screen has, with a yellow square near its
# top-left corner for the clone stamp and the mosaic to work on.
convert -size 600x400 xc:'rgb(64,128,192)' -fill 'rgb(240,220,40)' -draw 'rectangle 20,20 79,79' "$pics/plain.png"
BG="64 128 192"
MARK="235 45 45"
YELLOW="240 220 40"

# pixel X Y: the screenshot's colour at a root-window point, as "R G B".
pixel() {
  convert "$SHOT" -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# near X Y "R G B" TOL: some pixel of the 3x3 block around the point is within TOL of the colour
# in every channel.
near() {
  local x=$1 y=$2 want=($3) tol=$4 dx dy got
  for dy in -1 0 1; do
    for dx in -1 0 1; do
      got=($(pixel $((x + dx)) $((y + dy))))
      if [ ${#got[@]} = 3 ] && [ $(( ${got[0]} - ${want[0]} )) -le "$tol" ] && [ $(( ${want[0]} - ${got[0]} )) -le "$tol" ] \
         && [ $(( ${got[1]} - ${want[1]} )) -le "$tol" ] && [ $(( ${want[1]} - ${got[1]} )) -le "$tol" ] \
         && [ $(( ${got[2]} - ${want[2]} )) -le "$tol" ] && [ $(( ${want[2]} - ${got[2]} )) -le "$tol" ]; then
        return 0
      fi
    done
  done
  return 1
}
# expect_mark NAME PX PY: the mark colour at picture point (PX, PY); expect_plain likewise.
expect_mark() { near $((X0 + $2)) $((Y0 + $3)) "$MARK" 12 || fail "$1: no mark at ($2, $3), found $(pixel $((X0 + $2)) $((Y0 + $3))) ($theme)"; }
expect_plain() { near $((X0 + $2)) $((Y0 + $3)) "$BG" 3 || fail "$1: not the picture at ($2, $3), found $(pixel $((X0 + $2)) $((Y0 + $3))) ($theme)"; }

shoot() {
  sleep 0.4
  SHOT="$WORK/$1.png"
  screenshot "$1"
}

# The picture's place on screen: the bounding box of its colour in a screenshot.
find_picture() {
  shoot "before-$theme"
  local geom
  geom=$(convert "$SHOT" -fuzz 1% -fill black +opaque "rgb(64,128,192)" -fill white -opaque "rgb(64,128,192)" \
    -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  read -r PW PH X0 Y0 <<<"${geom//+/}"
  [ "${PW:-0}" = 600 ] && [ "${PH:-0}" = 400 ] || fail "picture not found at actual size on screen: '$geom' ($theme)"
}

# key K: one key press sent to the window; the frame it causes runs before the next step.
key() { xdotool key --window "$WINDOW" "$1"; sleep 0.15; }

# stroke PX PY PX PY ...: button down at the first picture point, then through the others in
# small steps (a real hand moves continuously), button up at the last.
stroke() {
  local x=$1 y=$2; shift 2
  xdotool mousemove $((X0 + x)) $((Y0 + y)); sleep 0.05
  xdotool mousedown 1; sleep 0.05
  while [ $# -ge 2 ]; do
    local tx=$1 ty=$2; shift 2
    local i n=8
    for i in $(seq 1 $n); do
      xdotool mousemove $((X0 + x + (tx - x) * i / n)) $((Y0 + y + (ty - y) * i / n))
      sleep 0.02
    done
    x=$tx; y=$ty
  done
  sleep 0.05
  xdotool mouseup 1; sleep 0.15
}


# click_with KEY PX PY: a click at a picture point with the tool of KEY.
click_with() {
  key "$1"
  xdotool mousemove $((X0 + $2)) $((Y0 + $3)); sleep 0.1
  xdotool click 1; sleep 0.3
}

for theme in light dark; do
  [ "$theme" = dark ] && printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini" || rm -f "$WORK/bin/pelmora.ini"
  start_viewer "$pics/plain.png"
  wait_for_title "plain.png - 모아빛 이미지 뷰어"
  # The option bar pinned from the start, so the picture stays in place whichever tool is chosen.
  key w
  find_picture

  # A memo: the memo tool's click opens the editor; typed text and Ctrl+Enter put it on the
  # picture on its note.
  click_with t 150 15
  xdotool type --delay 30 "Memo 42"; sleep 0.1
  key ctrl+Return
  sleep 0.2

  key u   # the shapes tool: a rectangle by default
  stroke 100 100 250 200
  key p   # the pen: a straight line and a curve
  stroke 50 300 550 300
  stroke 320 60 380 120 440 80 500 140
  key h   # the highlighter, translucent
  stroke 100 360 500 360
  xdotool mousemove $((X0 + 590)) $((Y0 + 10)); sleep 0.1
  shoot "marks-$theme"
  # The note box, translucent over the picture, and red letters on it.
  near $((X0 + 146)) $((Y0 + 11)) "236 237 196" 12 || fail "no note box at the memo: $(pixel $((X0 + 146)) $((Y0 + 11))) ($theme)"
  red=$(convert "$SHOT" -crop "90x30+$((X0 + 150))+$((Y0 + 15))" +repage -fuzz 12% -fill white -opaque "rgb(235,45,45)" \
    -fill black +opaque white -format '%[fx:mean]' info:)
  awk -v r="$red" 'BEGIN { exit !(r > 0.03) }' || fail "no memo text on its note (red share $red) ($theme)"
  expect_mark rectangle 250 150     # the right edge, where the drag ended
  expect_mark rectangle 200 200     # the bottom edge
  expect_plain "inside the rectangle" 175 150
  expect_mark line 300 300
  expect_mark line 520 300
  expect_plain "beside the line" 300 310
  expect_mark curve 380 120
  expect_mark curve 470 110         # halfway between two of the pointer's stops
  # The highlighter lets the picture show through: redder than the picture, not the full mark.
  hl=($(pixel $((X0 + 300)) $((Y0 + 360))))
  [ "${hl[0]}" -gt 100 ] && [ "${hl[0]}" -lt 200 ] && [ "${hl[2]}" -lt 180 ] \
    || fail "highlighter at (300, 360) is ${hl[*]} ($theme)"

  key ctrl+z   # takes back the highlighter
  key ctrl+z   # and the curve
  shoot "undone-$theme"
  expect_plain "undone curve" 380 120
  expect_plain "undone highlighter" 300 360
  expect_mark "line after undo" 300 300
  key ctrl+y   # the curve comes back
  shoot "redone-$theme"
  expect_mark "redone curve" 380 120
  expect_plain "still undone highlighter" 300 360

  # The eraser takes the line it is clicked on.
  click_with e 300 301
  shoot "erased-$theme"
  expect_plain "erased line" 300 300
  expect_plain "erased line" 520 300
  expect_mark "rectangle after erasing" 250 150
  expect_mark "curve after erasing" 380 120

  # The clone stamp: Alt and a drag set the source in the yellow square, a plain drag copies it.
  key s
  xdotool keydown alt
  stroke 40 40 60 40
  xdotool keyup alt
  stroke 400 250 440 250
  shoot "stamped-$theme"
  near $((X0 + 410)) $((Y0 + 250)) "$YELLOW" 40 || fail "stamp copied $(pixel $((X0 + 410)) $((Y0 + 250))) ($theme)"
  expect_plain "beside the stamp" 410 300
  key ctrl+z
  shoot "unstamped-$theme"
  expect_plain "undone stamp" 410 250

  # The mosaic over the square's lower edge: its cells mix the yellow and the blue.
  key m
  stroke 30 80 70 80
  shoot "mosaic-$theme"
  mixed=($(pixel $((X0 + 40)) $((Y0 + 76))))
  { [ "${mixed[2]}" -gt 60 ] && [ "${mixed[2]}" -lt 180 ]; } || fail "mosaic left ${mixed[*]} at (40, 76) ($theme)"
  expect_mark "rectangle after the mosaic" 250 150

  # With marks on the picture a close (and the terminate signal, which arrives as one) is held
  # back for the unsaved-changes question; this run ends here either way.
  end_viewer
done
echo ok
