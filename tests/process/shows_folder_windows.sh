#!/usr/bin/env bash
# pelmora.exe under wine: given a folder with a Korean name on its command line, it opens its
# window with the Korean title and the size from %APPDATA%\Pelmora\pelmora.ini, shows the folder's
# first picture (natural order, a JPEG with a Korean name), and on a close request writes its
# settings file beside the executable and exits 0.
source "$(dirname "$0")/lib_windows.sh"

folder="$WORK/사진 모음"
mkdir -p "$folder"
# The first picture in natural order is 사진2 (2 before 10): blue, the others red.
convert -size 400x300 xc:'rgb(40,110,200)' -quality 95 "$folder/사진2.jpg"
convert -size 400x300 xc:'rgb(220,30,30)' "$folder/사진10.png"
convert -size 400x300 xc:'rgb(220,30,30)' "$folder/사진3.jpg"
echo "not a picture" > "$folder/메모.txt"

appdata="$(appdata_dir)"
[ -n "$appdata" ] || fail "no APPDATA in the wine prefix"
mkdir -p "$appdata/Pelmora"
printf 'win_w=1000\r\nwin_h=700\r\n' > "$appdata/Pelmora/pelmora.ini"
rm -f "$APP_DIR/pelmora.ini"

start_viewer "$(win_path "$folder")"
wait_for_title "사진2.jpg - 모아빛 이미지 뷰어"
geometry=$(xdotool getwindowgeometry "$WINDOW")
echo "$geometry" | grep -q "Geometry: 1000x700" || fail "window geometry: $geometry"

# The picture, never enlarged, stands in the middle of the view: the window's centre shows it.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
shown=""
for _ in $(seq 1 40); do
  screenshot folder
  shown="$(pixel_at folder "$cx" "$cy")"
  near "$shown" "40,110,200" 6 && break
  sleep 0.1
done
near "$shown" "40,110,200" 6 || fail "the window's centre shows $shown, not the first picture"

close_viewer
wait_exit
[ "$VIEWER_EXIT" = 0 ] || fail "exit code $VIEWER_EXIT"
ini="$APP_DIR/pelmora.ini"
[ -f "$ini" ] || fail "no settings file beside the executable"
[ "$(wc -l < "$ini")" = 22 ] || fail "settings file has $(wc -l < "$ini") lines"
grep -qx 'win_w=1000' "$ini" || fail "window width not kept: $(grep win_w "$ini")"
grep -q $'\r' "$ini" && fail "settings file has carriage returns"
echo ok
