#!/usr/bin/env bash
# Leaving fullscreen (F11 again, or Escape) gives the window back its size and place, also with
# no window manager to do it: the bars are drawn inside the window again, edge to edge, and the
# size written to the settings file on close is the window's, not the screen's.
source "$(dirname "$0")/lib.sh"

printf 'win_w=1000\nwin_h=700\n' > "$WORK/bin/pelmora.ini"
mkdir -p "$WORK/pics"
convert -size 600x400 xc:'rgb(64,128,192)' "$WORK/pics/a.png"
start_viewer "$WORK/pics/a.png"
wait_for_title "a.png - 모아빛 이미지 뷰어"

TOOLBAR_FILL="255 255 255"
STATUS_FILL="248 250 252"
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
X0=$X; Y0=$Y; W0=$WIDTH; H0=$HEIGHT
[ "${W0}x${H0}" = "1000x700" ] || fail "window geometry ${W0}x${H0}"

# shoot NAME: the window's area of the screen, in SHOT.
shoot() {
  sleep 0.6
  SHOT="$WORK/$1.png"
  import -window root -crop "${W0}x${H0}+${X0}+${Y0}" +repage "$SHOT"
}
# bars_in_place WHEN: the toolbar along the window's top edge and the status bar along its
# bottom edge, at both ends.
bars_in_place() {
  for x in 3 $((W0 - 4)); do
    near "$x" 3 "$TOOLBAR_FILL" 2 || fail "no toolbar at the window's top ($1, x $x): $(pixel "$x" 3)"
    near "$x" $((H0 - 3)) "$STATUS_FILL" 2 || fail "no status bar at the window's bottom ($1, x $x): $(pixel "$x" $((H0 - 3)))"
  done
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "$X0,$Y0,$W0,$H0" ] || fail "the window moved or changed size ($1): $X,$Y ${WIDTH}x$HEIGHT"
}

shoot start
bars_in_place "at start"
for leave in F11 Escape; do
  xdotool key --window "$WINDOW" F11
  shoot "fullscreen-$leave"
  near $((W0 / 2)) 3 "$TOOLBAR_FILL" 2 && fail "the toolbar still shows in fullscreen"
  xdotool key --window "$WINDOW" "$leave"
  shoot "left-with-$leave"
  bars_in_place "after $leave"
done

close_viewer
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
ini="$WORK/bin/pelmora.ini"
grep -qx 'win_w=1000' "$ini" || fail "the window width was not kept: $(grep win_ "$ini")"
grep -qx 'win_h=700' "$ini" || fail "the window height was not kept: $(grep win_ "$ini")"
echo ok
