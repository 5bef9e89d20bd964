#!/usr/bin/env bash
# The help window's register button makes the viewer the default application of the picture
# types for the user, in data and config folders of the test's own: afterwards xdg-mime names
# the viewer's desktop entry for each type, and the entry starts this very program on a picture.
# Screenshots of both themes are left in the work folder for a look.
source "$(dirname "$0")/lib.sh"

export XDG_DATA_HOME="$WORK/data"
mkdir -p "$XDG_DATA_HOME"
pics="$WORK/pics"
mkdir -p "$pics"
convert -size 64x48 xc:'rgb(200,60,60)' "$pics/red.png"

for theme in light dark; do
  if [ "$theme" = dark ]; then
    printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini"; ACCENT="rgb(59,130,246)"
  else
    rm -f "$WORK/bin/pelmora.ini"; ACCENT="rgb(37,99,235)"
  fi
  rm -rf "$XDG_DATA_HOME"/* "$XDG_CONFIG_HOME"/mimeapps.list
  start_viewer
  wait_for_title "모아빛 이미지 뷰어"
  click_register_button "$ACCENT" "help-$theme"
  for _ in $(seq 1 100); do
    [ "$(xdg-mime query default image/jpeg 2>/dev/null)" = pelmora.desktop ] && break
    sleep 0.1
  done
  xdotool mousemove $((X + 5)) $((Y + 5))  # off the button, whose fill changes under the pointer
  sleep 0.5
  screenshot "registered-$theme"
  for type in image/jpeg image/png image/bmp image/webp image/gif image/tiff; do
    got=$(xdg-mime query default "$type" 2>/dev/null || true)
    [ "$got" = pelmora.desktop ] || fail "default for $type is '$got' ($theme)"
  done
  entry="$XDG_DATA_HOME/applications/pelmora.desktop"
  grep -qx "Exec=\"$WORK/bin/pelmora\" %f" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry") ($theme)"
  [ -s "$XDG_DATA_HOME/icons/hicolor/64x64/apps/pelmora.png" ] || fail "no icon ($theme)"
  # The help window stays open after registering.
  [ "$(colour_box "$WORK/registered-$theme.png" "$ACCENT" 0 "$HELP")" = "$BUTTON" ] || fail "the help window closed ($theme)"
  close_viewer
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE ($theme)"
done

# The entry starts the program it names on the picture given.
gio launch "$entry" "$pics/red.png" >/dev/null 2>&1 &
started_pids+=("$!")
launched=""
for _ in $(seq 1 200); do
  for w in $(xdotool search --class pelmora 2>/dev/null || true); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null || true)" = "red.png - 모아빛 이미지 뷰어" ] && launched=$w
  done
  [ -n "$launched" ] && break
  sleep 0.05
done
[ -n "$launched" ] || fail "the desktop entry did not start the viewer on the picture"
pid=$(xdotool getwindowpid "$launched")
started_pids+=("$pid")
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$WORK/bin/pelmora")" ] || fail "the entry started $(readlink -f "/proc/$pid/exe")"
"${PELMORA_X11_CLOSE:?}" "$launched"
echo ok
