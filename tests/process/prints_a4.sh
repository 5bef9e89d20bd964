#!/usr/bin/env bash
# Printing on A4 in the real window, through a print server of the test's own: Ctrl+P opens the
# print window, whose preview follows the options (a landscape picture at 50 % with its frame,
# screenshots of both themes left in the work folder); the print button brings up the system's
# print dialog, and accepting it sends one A4 page to the queue. The page shows the picture's
# colours where the layout puts them and white around them, and the print window has closed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_print.sh"
export LC_ALL=C.UTF-8 LANGUAGE=en  # the print dialog's title and buttons in English

start_cups

pics="$WORK/pics"
mkdir -p "$pics"
# Landscape: blue with a yellow block at its top left. Portrait: red over blue, 400 x 600.
convert -size 600x400 xc:'rgb(64,128,192)' -fill 'rgb(240,220,40)' -draw 'rectangle 20,20 279,199' "$pics/wide.png"
make_tall_picture "$pics/tall.png"

# pixel X Y: the screenshot's colour at a point of the viewer's window, as "R G B".
pixel() {
  convert "$SHOT" -crop "1x1+$((WX + $1))+$((WY + $2))" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# is_colour X Y "R G B" TOL
is_colour() {
  local got=($(pixel "$1" "$2")) want=($3) i
  [ "${#got[@]}" = 3 ] || return 1
  for i in 0 1 2; do local d=$(( got[i] - want[i] )); [ "${d#-}" -le "$4" ] || return 1; done
}
shoot() { sleep 0.4; SHOT="$WORK/$1.png"; screenshot "$1"; }
open_viewer() {
  start_viewer "$1"
  wait_for_title "$(basename "$1") - 모아빛 이미지 뷰어"
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  WX=$X; WY=$Y; CX=$((WIDTH / 2)); CY=$((HEIGHT / 2))
  sleep 0.3
}
end_viewer() {
  kill "$VIEWER_PID" 2>/dev/null || true
  wait "$VIEWER_PID" 2>/dev/null || true
}
# The print window, 660 x 490, stands at the window's centre; its preview box (290 x 380) starts
# at the centre's x and 183 points above it.
BOX="245 246 248"
box_shown() { is_colour $((CX + 10)) $((CY - 173)) "$BOX" 2; }

for theme in light dark; do
  [ "$theme" = dark ] && dark=true || dark=false
  printf 'dark_mode=%s\nprint_size_mode=custom\nprint_custom_percent=50\nprint_draw_border=true\n' "$dark" \
    > "$WORK/bin/pelmora.ini"
  open_viewer "$pics/wide.png"
  xdotool key --window "$WINDOW" ctrl+p
  shoot "print-window-$theme"
  box_shown || fail "no preview box in the print window ($theme): $(pixel $((CX + 10)) $((CY - 173)))"
  # Landscape sheet (258 x 182 points in the box), the picture at half the fitted size (about
  # 120 x 80 points) in its middle: the picture's blue below and right of its middle, white
  # sheet between the picture and the sheet's left edge, the box above the sheet.
  is_colour $((CX + 175)) $((CY + 27)) "64 128 192" 8 || fail "no picture in the preview ($theme): $(pixel $((CX + 175)) $((CY + 27)))"
  is_colour $((CX + 50)) $((CY + 7)) "255 255 255" 2 || fail "no white sheet beside the picture ($theme)"
  is_colour $((CX + 145)) $((CY - 123)) "$BOX" 2 || fail "the sheet is not landscape ($theme)"
  end_viewer
done

# The print itself: a portrait picture at 50 %, no frame.
printf 'print_size_mode=custom\nprint_custom_percent=50\n' > "$WORK/bin/pelmora.ini"
rm -f "$CUPS_PDF"
open_viewer "$pics/tall.png"
xdotool key --window "$WINDOW" ctrl+p
shoot print-before
box_shown || fail "the print window did not open"
find_print_button
xdotool mousemove "$BUTTON_X" "$BUTTON_Y"; sleep 0.1
xdotool mousemove_relative 1 0; sleep 0.1; xdotool mousemove_relative -- -1 0; sleep 0.1
xdotool click 1
accept_print_dialog Print
await_pdf
check_pdf_page
expect_printed_tall_picture
# Printed: the print window is gone.
closed=0
for _ in $(seq 1 20); do
  shoot print-after
  box_shown || { closed=1; break; }
done
[ "$closed" = 1 ] || fail "the print window is still open after printing"
end_viewer
echo ok
