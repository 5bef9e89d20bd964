#!/usr/bin/env bash
# The file operations of pelmora.exe under wine, through the Windows forms: Del moves the shown
# file to the recycle bin (wine's is the desktop trash) and shows the next picture; F2, a typed
# name and Enter rename the file through MoveFileExW and the title follows; a name that is
# taken is refused and changes nothing; Ctrl+C puts the picture on wine's clipboard, which other
# programs of the display read as PNG.
source "$(dirname "$0")/lib_windows.sh"

export XDG_DATA_HOME="$WORK/data"
mkdir -p "$XDG_DATA_HOME"
pics="$WORK/pics"
mkdir -p "$pics"
convert -size 300x200 xc:'rgb(64,128,192)' "$pics/a.png"
convert -size 300x200 xc:'rgb(40,160,60)' "$pics/b.png"
convert -size 300x200 xc:'rgb(200,60,200)' "$pics/c.png"
cp "$pics/b.png" "$WORK/b-before.png"

start_viewer "$(win_path "$pics/a.png")"
wait_for_title "a.png - 모아빛 이미지 뷰어"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
sleep 0.5

xdotool key --window "$WINDOW" Delete
wait_for_title "b.png - 모아빛 이미지 뷰어"
[ ! -e "$pics/a.png" ] || fail "a.png is still in its folder"
found=$(find "$XDG_DATA_HOME" "$HOME/.local/share" -path '*Trash/files/a.png' 2>/dev/null | head -n1 || true)
[ -n "$found" ] || fail "a.png is not in the trash"

xdotool key --window "$WINDOW" F2; sleep 0.8
screenshot rename
xdotool type --delay 50 "renamed"; sleep 0.3
xdotool key --window "$WINDOW" Return
wait_for_title "renamed.png - 모아빛 이미지 뷰어"
[ ! -e "$pics/b.png" ] || fail "b.png is still there"
cmp -s "$pics/renamed.png" "$WORK/b-before.png" || fail "renamed.png is not the old b.png"

xdotool key --window "$WINDOW" F2; sleep 0.8
xdotool type --delay 50 "c"; sleep 0.3
xdotool key --window "$WINDOW" Return; sleep 0.8
[ "$(window_title)" = "renamed.png - 모아빛 이미지 뷰어" ] || fail "title is '$(window_title)'"
[ "$(ls "$pics" | tr '\n' ' ')" = "c.png renamed.png " ] || fail "folder holds $(ls "$pics" | tr '\n' ' ')"

xdotool key --window "$WINDOW" ctrl+c; sleep 1
timeout 10 xclip -selection clipboard -t image/png -o > "$WORK/pasted.png" 2>/dev/null || fail "no PNG on the clipboard"
size=$(identify -format '%w %h' "$WORK/pasted.png" 2>/dev/null || true)
[ "$size" = "300 200" ] || fail "pasted picture is '$size'"

close_viewer
wait_exit
[ "$VIEWER_EXIT" = 0 ] || fail "exit code $VIEWER_EXIT"
echo ok
