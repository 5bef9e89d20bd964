#!/usr/bin/env bash
# A folder given on the command line shows its first picture in natural order; Right pages to
# the next picture (the title follows), and wraps after the last. Screenshots of the picture and
# of the empty screen in both themes are left in the work folder for a look.
source "$(dirname "$0")/lib.sh"

pics="$WORK/pics"
mkdir -p "$pics"
convert -size 640x400 gradient:'#2050c0-#f0d040' "$pics/img10.png"
convert -size 400x640 gradient:'#c03030-#30c030' "$pics/img2.jpg"
convert -size 800x500 plasma:fractal -seed 3 "$pics/img1.jpg" 2>/dev/null || convert -size 800x500 xc:'#808080' "$pics/img1.jpg"
echo "not a picture" > "$pics/readme.txt"

for theme in light dark; do
  [ "$theme" = dark ] && printf 'dark_mode=true\n' > "$WORK/bin/pelmora.ini" || rm -f "$WORK/bin/pelmora.ini"
  start_viewer "$pics"
  wait_for_title "img1.jpg - 모아빛 이미지 뷰어"
  sleep 0.3
  screenshot "picture-$theme"
  xdotool key --window "$WINDOW" Right
  wait_for_title "img2.jpg - 모아빛 이미지 뷰어"
  xdotool key --window "$WINDOW" Right
  wait_for_title "img10.png - 모아빛 이미지 뷰어"
  xdotool key --window "$WINDOW" Right
  wait_for_title "img1.jpg - 모아빛 이미지 뷰어"
  xdotool key --window "$WINDOW" Left
  wait_for_title "img10.png - 모아빛 이미지 뷰어"
  close_viewer
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE ($theme)"

  start_viewer
  wait_for_title "모아빛 이미지 뷰어"
  sleep 0.3
  screenshot "empty-$theme"
  close_viewer
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE (empty, $theme)"
done
echo ok
