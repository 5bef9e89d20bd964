#!/usr/bin/env bash
# Korean typed through a real input method (IBus with ibus-hangul, 2-set layout) in the real
# window:
# - the memo editor: g k s, space, g k f compose 한 and 할; while a syllable is composed it is
#   already shown in the field, and one Ctrl+Enter applies the memo;
# - the rename field: g k s, space, d u f m a compose "한 여름" over the selected stem (the space
#   kept in its place), and one Enter renames the file to that name;
# - with no text field open, the letter keys are the viewer's even in Hangul mode.
source "$(dirname "$0")/lib.sh"
trap 'for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done' EXIT

# A session bus of the test's own: the input method's portal registers there, where no other
# test's viewer can find it.
eval "$(dbus-launch --sh-syntax)"
started_pids+=("$DBUS_SESSION_BUS_PID")
ibus-daemon --replace --panel=disable --emoji-extension=disable >"$WORK/ibus.txt" 2>&1 &
started_pids+=("$!")
engine=""
for _ in $(seq 1 100); do
  ibus engine hangul >/dev/null 2>&1 && engine=$(ibus engine 2>/dev/null || true)
  [ "$engine" = hangul ] && break
  sleep 0.1
done
[ "$engine" = hangul ] || fail "the hangul input method did not start: $(tail -c 300 "$WORK/ibus.txt")"
export SDL_IM_MODULE=ibus XMODIFIERS=@im=ibus

pics="$WORK/pics"
mkdir -p "$pics"
convert -size 600x400 xc:'rgb(64,128,192)' "$pics/plain.png"
red="rgb(235,45,45)"

shoot() {
  sleep 0.5
  SHOT="$WORK/$1.png"
  screenshot "$1"
}
picture() {
  read -r PW PH X0 Y0 <<<"$(colour_box "$SHOT" "rgb(64,128,192)" 1%)"
  [ "${PW:-0}" = 600 ] && [ "${PH:-0}" = 400 ]
}
# memo_at Y: the red text of the memo whose click point is picture row Y; sets MW (its width).
memo_at() {
  MW=""
  read -r MW _ _ _ <<<"$(colour_box "$SHOT" "$red" 12% "300x60+$((X0 + 80))+$((Y0 + $1 - 20))")"
  [ -n "${MW:-}" ]
}
# The memo editor's text field: the window (its content's size) stands at the main window's
# centre; its field is the area around the centre's upper part.
field_crop() { echo "280x40+$((X + WIDTH / 2 - 140))+$((Y + HEIGHT / 2 - 40))"; }

start_viewer "$pics/plain.png"
wait_for_title "plain.png - 모아빛 이미지 뷰어"
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
for _ in $(seq 1 20); do shoot picture; picture && break; done
picture || fail "picture not found at actual size"
xdotool key --window "$WINDOW" t; sleep 0.3

# Hangul mode, then the 2-set keys.
xdotool mousemove $((X0 + 100)) $((Y0 + 250)); sleep 0.3
xdotool click 1; sleep 0.5
xdotool mousemove $((X0 + 590)) $((Y0 + 390))
shoot field-empty
xdotool key Hangul; sleep 0.3
xdotool key --delay 50 g k s; sleep 0.3
shoot field-composing
[ "$(compare -metric AE -crop "$(field_crop)" "$WORK/field-empty.png" "$SHOT" null: 2>&1 || true)" != 0 ] ||
  fail "the syllable being composed is not shown in the field"
xdotool key --delay 50 space g k f; sleep 0.3
shoot memo-composing
memo_at 250 && fail "the memo was applied before Ctrl+Enter"
xdotool key ctrl+Return; sleep 0.3
shoot memo
memo_at 250 || fail "one Ctrl+Enter did not apply the composed memo"

# The rename field: the stem is selected, the composed name replaces it, one Enter renames.
# (Escape, which also puts the input method back in Latin mode, leaves the memo tool.)
xdotool key Escape; sleep 0.3
xdotool key --window "$WINDOW" F2; sleep 0.5
xdotool key Hangul; sleep 0.2
xdotool key --delay 50 g k s space d u f m a; sleep 0.3
xdotool key Return
wait_for_title "한 여름.png - 모아빛 이미지 뷰어"
[ -f "$pics/한 여름.png" ] && [ ! -f "$pics/plain.png" ] || fail "the file was not renamed to '한 여름.png': $(ls "$pics")"

# The input method is still in Hangul mode, but with no text field open the letter keys are the
# viewer's: P picks the pen, and a drag draws a red line.
xdotool key p; sleep 0.3
xdotool mousemove $((X0 + 300)) $((Y0 + 350)); sleep 0.2
xdotool mousedown 1; sleep 0.1
xdotool mousemove $((X0 + 400)) $((Y0 + 350)); sleep 0.1
xdotool mousemove $((X0 + 500)) $((Y0 + 350)); sleep 0.1
xdotool mouseup 1
shoot pen
read -r LW _ _ _ <<<"$(colour_box "$SHOT" "$red" 12% "260x40+$((X0 + 270))+$((Y0 + 330))")"
[ "${LW:-0}" -ge 60 ] || fail "P in Hangul mode did not pick the pen (red line ${LW:-none} wide)"
end_viewer
echo ok
