#!/usr/bin/env bash
# The viewer opens its window with the Korean title and the icon, reads its settings from the
# per-user folder when none lies beside it, and on a close request writes the settings file
# (22 lines) beside itself and exits 0.
source "$(dirname "$0")/lib.sh"

mkdir -p "$XDG_CONFIG_HOME/Pelmora"
printf 'dark_mode=true\nwin_w=1000\nwin_h=700\n' > "$XDG_CONFIG_HOME/Pelmora/pelmora.ini"
start_viewer
wait_for_title "모아빛 이미지 뷰어"
geometry=$(xdotool getwindowgeometry "$WINDOW")
echo "$geometry" | grep -q "Geometry: 1000x700" || fail "window geometry: $geometry"
# The icon is set right after the window is made, so it may follow the title by a moment.
# The property is read into a file first: grep -q would end the pipe early and, under pipefail,
# xprop's broken pipe would count as no icon.
has_icon() {
  xprop -id "$WINDOW" _NET_WM_ICON >"$WORK/icon.txt" 2>/dev/null || return 1
  grep -q "_NET_WM_ICON(CARDINAL) = " "$WORK/icon.txt"
}
for _ in $(seq 1 40); do
  has_icon && break
  sleep 0.05
done
has_icon || fail "no window icon"
sleep 0.3
screenshot empty-dark
close_viewer
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
ini="$WORK/bin/pelmora.ini"
[ "$(wc -l < "$ini")" = 22 ] || fail "settings file has $(wc -l < "$ini") lines"
grep -qx 'dark_mode=true' "$ini" || fail "dark_mode not kept"
grep -qx 'win_w=1000' "$ini" || fail "window width not kept: $(grep win_w "$ini")"
grep -qx 'print_draw_border=false' "$ini" || fail "last key missing"
[ ! -s "$WORK/stdout.txt" ] || fail "printed to stdout: $(cat "$WORK/stdout.txt")"
echo ok
