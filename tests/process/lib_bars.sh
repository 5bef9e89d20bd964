# The three bars in the real window, used with the pointer only: every toolbar cell, the option
# bar's shapes and swatches (a line, an ellipse and an arrow are drawn in a chosen colour and
# found on screen), and the status bar's paging, zoom, theme, fullscreen, file and link buttons,
# each checked by what it does (tool, window shown, status text, title, zoom, theme). Sourced by
# bars_light.sh and bars_dark.sh, which run a round each (the dark one also looks at a window
# 900 points wide, where the toolbar wraps onto a second row). Screenshots are left in the work
# folder.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# A viewer with edits holds a terminate signal back like a close: end it for sure.
trap 'for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done' EXIT

# The credit label's link goes to a stand-in browser that notes what it was asked to open.
export BROWSER="$WORK/browser.sh"
printf '#!/bin/sh\necho "$1" >> "%s/opened.txt"\n' "$WORK" > "$BROWSER"
chmod +x "$BROWSER"

BG="64 128 192"
MARK="35 190 75"  # the green swatch

# runs Y "R G B" TOL [MIN]: the runs of at least MIN (default 6) pixels along row Y of the
# window within TOL of the colour, one "START END" a line, left to right. With `-v off=1` in
# AWK_MODE, the runs of pixels that are not that colour instead.
row_runs() {
  convert "$SHOT" -crop "${WW}x1+0+$1" +repage -depth 8 txt:- | awk -v want="$2" -v tol="$3" -v min="$4" -v off="$5" '
    function abs(v) { return v < 0 ? -v : v }
    BEGIN { split(want, w, " "); start = -1 }
    NR > 1 {
      n = split($0, f, /[(),: ]+/); x = f[1] + 0
      hit = abs(f[3] - w[1]) <= tol && abs(f[4] - w[2]) <= tol && abs(f[5] - w[3]) <= tol
      if (off) hit = !hit
      if (hit && start < 0) start = x
      if (!hit && start >= 0) { if (x - start >= min) print start, x - 1; start = -1 }
      last = x
    }
    END { if (start >= 0 && last + 1 - start >= min) print start, last }'
}
runs() { row_runs "$1" "$2" "$3" "${4:-6}" 0; }
# unlike Y "R G B" TOL: the runs of at least 10 pixels along row Y that are not that colour.
unlike() { row_runs "$1" "$2" "$3" 10 1; }

geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  WX=$X; WY=$Y; WW=$WIDTH; WH=$HEIGHT
}
shoot() {
  sleep 0.5
  geometry
  SHOT="$WORK/${1// /-}.png"
  import -window root -crop "${WW}x${WH}+${WX}+${WY}" +repage "$SHOT"
}
# click_at X Y: a primary click at a window point. Under Xvfb the pointer position that SDL
# reports lags behind xdotool's moves until the pointer moves again, hence the small jiggle.
click_at() {
  xdotool mousemove $((WX + $1)) $((WY + $2)); sleep 0.1
  xdotool mousemove_relative 1 0; sleep 0.1
  xdotool mousemove_relative -- -1 0; sleep 0.15
  xdotool click 1; sleep 0.4
}
# park: the pointer over the picture's lower right corner, away from every bar and mark.
park() { xdotool mousemove $((WX + WW - 60)) $((WY + WH - 120)); sleep 0.1; xdotool mousemove_relative 1 0; sleep 0.2; }
key() { xdotool key --window "$WINDOW" "$1"; sleep 0.3; }

# The toolbar's cells as it lays them out: 53 x 62 cells and 9 wide separators after cells 3,
# 6, 10 and 19, 2.5 apart, in rows 4 apart that wrap at the window's width less 24.
CELL_X=(); CELL_Y=()
layout_cells() {
  local out
  out=$(awk -v width=$((WW - 24)) 'BEGIN {
    x = 0; row = 0; first = 1
    for (i = 0; i < 22; i++) {
      place(53); cx[i] = 12 + x - 53 + 26.5; cy[i] = 6 + row * 66 + 31
      if (i == 3 || i == 6 || i == 10 || i == 19) place(9)
    }
    for (i = 0; i < 22; i++) printf "%d %d\n", cx[i], cy[i]
  }
  function place(w) {
    if (first) { first = 0; x = w; return }
    if (x + 2.5 + w > width) { row++; x = w } else x += 2.5 + w
  }')
  CELL_X=($(echo "$out" | cut -d' ' -f1)); CELL_Y=($(echo "$out" | cut -d' ' -f2))
}
cell() { click_at "${CELL_X[$1]}" "${CELL_Y[$1]}"; park; }
# selected I: the accent underline of a selected cell under cell I.
selected() { near "${CELL_X[$1]}" $(( ${CELL_Y[$1]} + 30 )) "$ACCENT" 20; }
expect_selected() { selected "$1" || fail "cell $1 is not drawn selected after $2 ($theme)"; }
expect_unselected() { selected "$1" && fail "cell $1 is drawn selected after $2 ($theme)"; return 0; }

# The picture's place on screen: the bounding box of its colour. Sets PW PH X0 Y0.
find_picture() {
  shoot "${1:-picture}-$theme"
  local geom
  geom=$(convert "$SHOT" -fuzz 1% -fill black +opaque "rgb(64,128,192)" -fill white -opaque "rgb(64,128,192)" \
    -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  read -r PW PH X0 Y0 <<<"${geom//+/}"
}
expect_picture_size() {
  find_picture "$3"
  [ "${PW:-0}" = "$1" ] && [ "${PH:-0}" = "$2" ] || fail "$3: the picture shows ${PW}x${PH}, expected $1x$2 ($theme)"
}
# status_sum: a checksum of the status text's place in the bar (from the separator after the
# paging buttons to the first button of the right block).
status_sum() { convert "$SHOT" -crop "60x16+$((STATUS_TEXT_X))+$((WH - 25))" +repage -depth 8 rgb:- | md5sum; }
# The status bar's buttons, left to right, as they stand now: runs of pixels unlike the bar's
# fill just inside the buttons' top edge (no text there).
find_status_buttons() {
  shoot status-bar
  local fill
  fill=$(pixel $((WW - 4)) $((WH - 26)))
  mapfile -t SB < <(unlike $((WH - 26)) "$fill" 6)
}
status_button() {
  find_status_buttons
  local r=(${SB[$1]})
  click_at $(( (r[0] + r[1]) / 2 )) $((WH - 17)); park
}

# stroke PX PY PX PY: a drag between two picture points in small steps.
stroke() {
  local x=$1 y=$2 tx=$3 ty=$4 i
  xdotool mousemove $((WX + X0 + x)) $((WY + Y0 + y)); sleep 0.1
  xdotool mousemove_relative 1 0; sleep 0.1; xdotool mousemove_relative -- -1 0; sleep 0.1
  xdotool mousedown 1; sleep 0.05
  for i in $(seq 1 10); do
    xdotool mousemove $((WX + X0 + x + (tx - x) * i / 10)) $((WY + Y0 + y + (ty - y) * i / 10)); sleep 0.03
  done
  sleep 0.05; xdotool mouseup 1; sleep 0.3
}
expect_mark() { near $((X0 + $2)) $((Y0 + $3)) "$MARK" 12 || fail "$1: no mark at ($2, $3), found $(pixel $((X0 + $2)) $((Y0 + $3))) ($theme)"; }
# expect_mark_near NAME PX PY R: some pixel of the mark colour within R of the picture point (a
# drag's first point can land a step late, so shapes are looked for where they must pass).
expect_mark_near() {
  local share
  share=$(convert "$SHOT" -crop "$((2 * $4 + 1))x$((2 * $4 + 1))+$((X0 + $2 - $4))+$((Y0 + $3 - $4))" +repage \
    -fuzz 6% -fill white -opaque "rgb(${MARK// /,})" -fill black +opaque white -format '%[fx:mean]' info:)
  awk -v m="$share" 'BEGIN { exit !(m > 0) }' || fail "$1: no mark near ($2, $3) ($theme)"
}
expect_plain() { near $((X0 + $2)) $((Y0 + $3)) "$BG" 3 || fail "$1: not the picture at ($2, $3), found $(pixel $((X0 + $2)) $((Y0 + $3))) ($theme)"; }

# dismiss_dialog DIALOG: Escape in a system dialog, which must then close.
dismiss_dialog() {
  sleep 0.5
  xdotool windowfocus --sync "$1" key Escape
  wait_dialog_gone "$1"
}
# A window of the program's own (help, file information) covers the middle of the view.
window_in_middle() { ! near $((WW / 2)) $((WH / 2 + 40)) "$BG" 3; }

end_viewer() {
  close_viewer || true
  for _ in $(seq 1 20); do kill -0 "$VIEWER_PID" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$VIEWER_PID" 2>/dev/null || true
  wait "$VIEWER_PID" 2>/dev/null || true
}

# bars_round THEME: the whole round at the default size in the light or the dark theme.
bars_round() {
  theme=$1
  pics="$WORK/pics-$theme"
  mkdir -p "$pics"
  convert -size 600x400 xc:'rgb(64,128,192)' -fill 'rgb(240,220,40)' -draw 'rectangle 20,20 79,79' "$pics/a.png"
  convert -size 300x200 xc:'rgb(200,120,60)' "$pics/b.png"
  if [ "$theme" = dark ]; then
    printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini"
    ACCENT="59 130 246"; TOOLBAR_FILL="24 26 32"; OPTION_FILL="31 34 42"; STATUS_FILL="21 23 29"
    SELECTED_FILL="30 58 98"; OTHER_TOOLBAR_FILL="255 255 255"
  else
    rm -f "$WORK/bin/pelmora.ini"
    ACCENT="37 99 235"; TOOLBAR_FILL="255 255 255"; OPTION_FILL="248 250 252"; STATUS_FILL="248 250 252"
    SELECTED_FILL="219 234 254"; OTHER_TOOLBAR_FILL="24 26 32"
  fi
  start_viewer "$pics/a.png"
  wait_for_title "a.png - 모아빛 이미지 뷰어"
  shoot "start-$theme"
  layout_cells
  # At the default width the last cell (설명서) goes on a second row.
  [ "${CELL_Y[21]}" -gt "${CELL_Y[20]}" ] || fail "the help cell does not wrap at ${WW} wide"
  near $((WW - 40)) 100 "$TOOLBAR_FILL" 2 || fail "no toolbar fill beside the second row: $(pixel $((WW - 40)) 100) ($theme)"
  expect_selected 7 "start"
  find_status_buttons
  # With a picture the default width leaves the fullscreen button and the credit out of the
  # status bar (the toolbar and the help window offer both): previous, next, rename, information,
  # file manager, fit, 1:1, theme, default app, minus, plus.
  [ "${#SB[@]}" = 11 ] || fail "expected 11 status bar buttons with a picture, found ${#SB[@]}: ${SB[*]} ($theme)"
  STATUS_TEXT_X=$(( ${SB[1]#* } + 16 ))

  # Status bar: next and previous page through the folder.
  status_button 1
  wait_for_title "b.png - 모아빛 이미지 뷰어"
  status_button 0
  wait_for_title "a.png - 모아빛 이미지 뷰어"

  # Zoom: + and - step by 8 %, 1:1 and fit go back to the actual size that fits.
  expect_picture_size 600 400 "fitted"
  status_button 10
  expect_picture_size 648 432 "zoomed in"
  status_button 9
  expect_picture_size 600 400 "zoomed out"
  status_button 10
  status_button 10
  status_button 6
  expect_picture_size 600 400 "actual size"
  status_button 10
  status_button 5
  expect_picture_size 600 400 "fitted again"

  # Theme: written at once, shown from the next frame; and back.
  status_button 7
  grep -qx "dark_mode=$([ "$theme" = light ] && echo true || echo false)" "$WORK/bin/pelmora.ini" \
    || fail "the theme switch did not write the settings file: $(cat "$WORK/bin/pelmora.ini" 2>/dev/null) ($theme)"
  shoot "theme-switched-$theme"
  near $((WW - 40)) 100 "$OTHER_TOOLBAR_FILL" 2 || fail "the toolbar did not switch its fill: $(pixel $((WW - 40)) 100) ($theme)"
  status_button 7
  shoot "theme-back-$theme"
  near $((WW - 40)) 100 "$TOOLBAR_FILL" 2 || fail "the theme did not switch back: $(pixel $((WW - 40)) 100) ($theme)"

  # File information opens its window; the file manager button reports in the status line.
  status_button 3
  shoot "file-info-$theme"
  window_in_middle || fail "the file information window did not open ($theme)"
  key Escape
  shoot "file-info-closed-$theme"
  window_in_middle && fail "the file information window stayed open ($theme)"
  before=$(status_sum)
  status_button 4
  shoot "file-manager-$theme"
  [ "$(status_sum)" != "$before" ] || fail "the file manager button left the status text as it was ($theme)"
  # Rename opens its window, which Escape closes; registration reports its own outcome.
  status_button 2
  shoot "rename-$theme"
  window_in_middle || fail "the rename button did not open the rename window ($theme)"
  key Escape
  shoot "rename-closed-$theme"
  window_in_middle && fail "the rename window stayed open ($theme)"
  status_button 8
  kill -0 "$VIEWER_PID" || fail "the viewer ended after the default-app button ($theme)"

  # Tool cells: each is drawn selected from the next frame; tools but the eraser pin the bar.
  for c in 13 15 17 18 19 12; do
    cell "$c"
    shoot "cell-$c-$theme"
    expect_selected "$c" "its click"
  done
  expect_selected 14 "pen"
  near $((WW - 40)) 158 "$OPTION_FILL" 2 || fail "no option bar with the pen ($theme)"
  cell 14   # unpinned, but the pen keeps the bar
  cell 7    # the view tool without the pin: no bar
  shoot "view-unpinned-$theme"
  expect_selected 7 "view"
  expect_unselected 14 "view"
  near $((WW - 40)) 158 "$OPTION_FILL" 2 && fail "the option bar shows with the view tool unpinned ($theme)"
  cell 14   # pinned with the view tool: the bar shows
  shoot "view-pinned-$theme"
  near $((WW - 40)) 158 "$OPTION_FILL" 2 || fail "the stroke options cell did not show the option bar ($theme)"
  before=$(status_sum)
  cell 16
  shoot "crop-$theme"
  expect_selected 16 "crop"
  [ "$(status_sum)" != "$before" ] || fail "the crop cell wrote no status text ($theme)"

  # Shapes from the option bar in the green swatch: an ellipse, an arrow and a line.
  cell 11
  shoot "shapes-$theme"
  expect_selected 11 "shapes"
  swatch=($(runs 158 "$MARK" 8 6 | head -n 1))
  [ ${#swatch[@]} = 2 ] || fail "no green swatch in the option bar ($theme)"
  click_at $(( (swatch[0] + swatch[1]) / 2 )) 158; park
  shoot "swatch-$theme"
  near $(( (swatch[0] + swatch[1]) / 2 )) $((158 - 9)) "30 120 245" 30 \
    || fail "the chosen swatch has no blue ring: $(pixel $(( (swatch[0] + swatch[1]) / 2 )) 149) ($theme)"
  # The chosen shape (the rectangle at first) is the first highlighted choice of the bar.
  rect_choice=($(runs 149 "$SELECTED_FILL" 3 10 | head -n 1))
  [ ${#rect_choice[@]} = 2 ] || fail "no highlighted shape choice ($theme)"
  find_picture "shapes-picture"
  [ "${PW:-0}" = 600 ] || fail "picture not found with the option bar ($theme)"
  click_at $(( rect_choice[1] + 8 + 15 )) 158; park   # 원, right of 사각형
  stroke 100 100 300 250
  shoot "ellipse-$theme"
  expect_mark_near "ellipse's right end" 300 178 10
  expect_mark_near "ellipse's bottom" 205 250 12
  expect_plain "inside the ellipse" 210 185
  ellipse_choice=($(runs 149 "$SELECTED_FILL" 3 10 | head -n 1))
  [ "${ellipse_choice[0]:-0}" -gt "${rect_choice[1]}" ] || fail "the ellipse choice is not highlighted ($theme)"
  click_at $(( ellipse_choice[1] + 8 + 25 )) 158; park   # 화살표, right of 원
  stroke 100 320 400 320
  click_at $(( rect_choice[0] - 8 - 30 )) 158; park      # 밑줄 / 직선, left of 사각형
  stroke 350 50 550 50
  shoot "shapes-drawn-$theme"
  expect_mark arrow 250 320
  expect_mark line 450 50
  expect_plain "beside the line" 450 60

  # Undo, redo and reset from the toolbar.
  cell 4
  shoot "undone-$theme"
  expect_plain "undone line" 450 50
  expect_mark "arrow after undo" 250 320
  cell 5
  shoot "redone-$theme"
  expect_mark "redone line" 450 50
  cell 6
  shoot "reset-$theme"
  expect_plain "reset line" 450 50
  expect_plain "reset ellipse" 300 180

  # Quarter turns: the picture stands upright, then back.
  cell 9
  expect_picture_size 400 600 "turned left"
  cell 10
  expect_picture_size 600 400 "turned back"
  cell 6

  # Help opens its window; the toolbar still works while it is open and closes it again.
  cell 21
  shoot "help-$theme"
  window_in_middle || fail "the help window did not open ($theme)"
  expect_selected 21 "help"
  cell 21
  shoot "help-closed-$theme"
  window_in_middle && fail "the help window stayed open ($theme)"

  # Copy reports in the status line; print reports its own outcome.
  shoot "before-copy-$theme"
  before=$(status_sum)
  cell 2
  shoot "copied-$theme"
  [ "$(status_sum)" != "$before" ] || fail "the copy cell wrote no status text ($theme)"
  cell 3
  key Escape
  kill -0 "$VIEWER_PID" || fail "the viewer ended after copy or print ($theme)"

  # Open and save show the system's dialogs; cancelled, nothing changes.
  cell 0
  dismiss_dialog "$(dialog_window)"
  cell 1
  dismiss_dialog "$(dialog_window)"
  sleep 0.3
  [ "$(window_title)" = "a.png - 모아빛 이미지 뷰어" ] || fail "a cancelled dialog changed the title ($theme)"

  # Delete: once the file has gone to the trash, the next picture shows.
  cell 20
  sleep 0.5
  if [ ! -e "$pics/a.png" ]; then wait_for_title "b.png - 모아빛 이미지 뷰어"; fi
  kill -0 "$VIEWER_PID" || fail "the viewer ended after delete ($theme)"

  # Fullscreen hides every bar.
  cell 8
  sleep 0.8
  shoot "fullscreen-$theme"
  near $((WW - 40)) 100 "$TOOLBAR_FILL" 2 && fail "the toolbar still shows in fullscreen ($theme)"
  near $((WW - 4)) $((WH - 26)) "$STATUS_FILL" 2 && fail "the status bar still shows in fullscreen ($theme)"
  end_viewer
}

# narrow_round: a window 900 points wide in both themes; the toolbar goes on in a second row
# from the text cell on, and the panel grows to hold it.
narrow_round() {
  # A window 900 points wide: the toolbar goes on in a second row from the text cell on, and the
  # panel grows to hold it.
  printf 'win_w=900\nwin_h=700\n' > "$WORK/bin/pelmora.ini"
  theme=narrow
  ACCENT="37 99 235"
  mkdir -p "$WORK/pics-narrow"
  convert -size 300x200 xc:'rgb(200,120,60)' "$WORK/pics-narrow/b.png"
  start_viewer "$WORK/pics-narrow/b.png"
  wait_for_title "b.png - 모아빛 이미지 뷰어"
  shoot "narrow-light"
  layout_cells
  [ "${CELL_Y[15]}" -gt "${CELL_Y[14]}" ] || fail "at 900 wide the text cell should start the second row"
  expect_selected 7 "start"
  near 20 100 "255 255 255" 2 || fail "the toolbar did not grow to its second row: $(pixel 20 100)"
  end_viewer
  printf 'win_w=900\nwin_h=700\ndark_mode=true\n' > "$WORK/bin/pelmora.ini"
  start_viewer "$WORK/pics-narrow/b.png"
  wait_for_title "b.png - 모아빛 이미지 뷰어"
  shoot "narrow-dark"
  near 20 100 "24 26 32" 2 || fail "the dark toolbar did not grow to its second row: $(pixel 20 100)"
  end_viewer
}

# empty_round: no picture at the default size: only Open, View, Fullscreen and Help act on the
# toolbar, the status bar shows its short block with the credit, whose link opens the maker's
# web address, and its fullscreen button hides the bars.
empty_round() {
  theme=empty
  rm -f "$WORK/bin/pelmora.ini"
  ACCENT="37 99 235"; TOOLBAR_FILL="255 255 255"; STATUS_FILL="248 250 252"
  start_viewer
  # The title is the window's own from the start: wait for the first frame's toolbar instead.
  for _ in $(seq 1 40); do
    shoot "empty"
    near $((WW - 40)) 100 "$TOOLBAR_FILL" 2 && break
    sleep 0.2
  done
  layout_cells
  expect_selected 7 "start"
  cell 12
  shoot "empty-pen"
  expect_unselected 12 "a click on the disabled pen"
  find_status_buttons
  # previous, next, fit, 1:1, fullscreen, theme, default app
  [ "${#SB[@]}" = 7 ] || fail "expected 7 status bar buttons without a picture, found ${#SB[@]}: ${SB[*]}"
  # The credit label opens the maker's web address with the system's handler.
  click_at $((WW - 12 - 30)) $((WH - 17)); park
  for _ in $(seq 1 60); do [ -s "$WORK/opened.txt" ] && break; sleep 0.1; done
  grep -qx "https://doharam.example/" "$WORK/opened.txt" || fail "the credit link opened '$(cat "$WORK/opened.txt" 2>/dev/null)' ($theme)"
  rm -f "$WORK/opened.txt"
  status_button 4
  sleep 0.8
  shoot "empty-fullscreen"
  near $((WW - 40)) 100 "$TOOLBAR_FILL" 2 && fail "the toolbar still shows in fullscreen"
  end_viewer
}
