#!/usr/bin/env bash
# The three file operations in the real window, inside the test script's session bus: Ctrl+C on
# a marked picture puts it on the clipboard, where another program (xclip) reads it as PNG of the
# picture's size with the mark's colour where the mark was drawn, also while the viewer sits
# idle; Del moves the shown file into the trash of the test's own XDG_DATA_HOME (its .trashinfo
# names the original path) and shows the next picture; F2, a typed name and Enter rename the
# file and the title follows. Screenshots of the rename window in both themes are left in the
# work folder for a look.
source "$(dirname "$0")/lib.sh"
# A viewer with marks on its picture holds a terminate signal back like a close: end it for sure.
trap 'for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done' EXIT

export XDG_DATA_HOME="$WORK/data"

# pixel_of FILE X Y: the colour "R G B" of one pixel of a picture file.
pixel_of() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# close_to "R G B" "R G B" TOL
close_to() {
  local a=($1) b=($2) i d
  for i in 0 1 2; do d=$(( a[i] - b[i] )); [ "${d#-}" -le "$3" ] || return 1; done
}

for theme in light dark; do
  [ "$theme" = dark ] && printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini" || rm -f "$WORK/bin/pelmora.ini"
  pics="$WORK/pics-$theme"
  rm -rf "$pics" "$XDG_DATA_HOME"; mkdir -p "$pics" "$XDG_DATA_HOME"
  convert -size 300x200 xc:'rgb(64,128,192)' "$pics/a.png"
  convert -size 300x200 xc:'rgb(40,160,60)' "$pics/b.png"
  convert -size 300x200 xc:'rgb(200,60,200)' "$pics/c.png"
  cp "$pics/b.png" "$WORK/b-before.png"

  start_viewer "$pics/a.png"
  wait_for_title "a.png - 모아빛 이미지 뷰어"
  # The pen first: its option bar takes room above the view.
  xdotool key --window "$WINDOW" p; sleep 0.4
  screenshot "shown-$theme"
  geom=$(convert "$WORK/shown-$theme.png" -fuzz 1% -fill black +opaque "rgb(64,128,192)" -fill white \
    -opaque "rgb(64,128,192)" -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  read -r PW PH X0 Y0 <<<"${geom//+/}"
  [ "${PW:-0}" = 300 ] && [ "${PH:-0}" = 200 ] || fail "picture not found on screen: '$geom' ($theme)"

  # A straight pen line across the picture at row 100, from x 40 to x 260.
  xdotool mousemove $((X0 + 40)) $((Y0 + 100)); sleep 0.05
  xdotool mousedown 1; sleep 0.05
  for x in $(seq 60 20 260); do xdotool mousemove $((X0 + x)) $((Y0 + 100)); sleep 0.02; done
  xdotool mouseup 1; sleep 0.2

  xdotool key --window "$WINDOW" ctrl+c; sleep 0.3
  sleep 1  # the viewer is idle now: the clipboard is served from its wait
  timeout 10 xclip -selection clipboard -t TARGETS -o > "$WORK/targets.txt" || fail "no clipboard targets ($theme)"
  grep -qx 'image/png' "$WORK/targets.txt" || fail "no image/png on the clipboard: $(tr '\n' ' ' < "$WORK/targets.txt")"
  timeout 10 xclip -selection clipboard -t image/png -o > "$WORK/pasted-$theme.png" || fail "clipboard not readable ($theme)"
  size=$(identify -format '%w %h' "$WORK/pasted-$theme.png" 2>/dev/null || true)
  [ "$size" = "300 200" ] || fail "pasted picture is '$size' ($theme)"
  close_to "$(pixel_of "$WORK/pasted-$theme.png" 150 100)" "235 45 45" 12 || \
    fail "no mark in the pasted picture: $(pixel_of "$WORK/pasted-$theme.png" 150 100) ($theme)"
  close_to "$(pixel_of "$WORK/pasted-$theme.png" 150 30)" "64 128 192" 2 || \
    fail "not the picture beside the mark: $(pixel_of "$WORK/pasted-$theme.png" 150 30) ($theme)"

  # Del: the marked picture goes to the trash without a question, the next one is shown.
  xdotool key --window "$WINDOW" Delete
  wait_for_title "b.png - 모아빛 이미지 뷰어"
  [ ! -e "$pics/a.png" ] || fail "a.png is still in its folder ($theme)"
  [ -f "$XDG_DATA_HOME/Trash/files/a.png" ] || fail "a.png is not in the trash ($theme)"
  info="$XDG_DATA_HOME/Trash/info/a.png.trashinfo"
  [ -f "$info" ] || fail "no trash record ($theme)"
  grep -qx "Path=$pics/a.png" "$info" || grep -q '^Path=/.*/a\.png$' "$info" || fail "trash record: $(cat "$info")"

  # F2: the window opens with the stem selected; the typed name replaces it.
  xdotool key --window "$WINDOW" F2; sleep 0.4
  screenshot "rename-$theme"
  xdotool type --delay 30 "renamed"; sleep 0.2
  xdotool key --window "$WINDOW" Return
  wait_for_title "renamed.png - 모아빛 이미지 뷰어"
  [ ! -e "$pics/b.png" ] || fail "b.png is still there ($theme)"
  cmp -s "$pics/renamed.png" "$WORK/b-before.png" || fail "renamed.png is not the old b.png ($theme)"

  # A name that is taken is refused and nothing changes.
  xdotool key --window "$WINDOW" F2; sleep 0.4
  xdotool type --delay 30 "c"; sleep 0.2
  xdotool key --window "$WINDOW" Return; sleep 0.4
  [ "$(window_title)" = "renamed.png - 모아빛 이미지 뷰어" ] || fail "title is '$(window_title)' ($theme)"
  cmp -s "$pics/renamed.png" "$WORK/b-before.png" || fail "renamed.png changed ($theme)"
  [ "$(ls "$pics" | tr '\n' ' ')" = "c.png renamed.png " ] || fail "folder holds $(ls "$pics" | tr '\n' ' ') ($theme)"

  close_viewer
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE ($theme)"
done
echo ok
