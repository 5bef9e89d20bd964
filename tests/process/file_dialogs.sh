#!/usr/bin/env bash
# The system's file dialogs in the real window: Ctrl+O opens the open dialog, a path typed into
# it shows that picture with its folder; Ctrl+S offers "{stem}_edited.png" in the shown folder
# and Enter writes it; Escape in a dialog cancels and the program goes on.
source "$(dirname "$0")/lib.sh"

pics="$WORK/pics"
mkdir -p "$pics/other"
convert -size 320x200 gradient:'#2050c0-#f0d040' "$pics/a.png"
convert -size 200x320 gradient:'#c03030-#30c030' "$pics/other/c.png"

start_viewer "$pics/a.png"
wait_for_title "a.png - 모아빛 이미지 뷰어"
sleep 0.3

# Open: cancelled first, then a typed path.
xdotool key --window "$WINDOW" ctrl+o
dlg=$(dialog_window)
sleep 0.5
xdotool windowfocus --sync "$dlg" key Escape
wait_dialog_gone "$dlg"
sleep 0.3
[ "$(window_title)" = "a.png - 모아빛 이미지 뷰어" ] || fail "a cancelled open changed the title"

xdotool key --window "$WINDOW" ctrl+o
dlg=$(dialog_window)
sleep 0.5
xdotool windowfocus --sync "$dlg" key ctrl+l
sleep 0.2
xdotool type --delay 20 "$pics/other/c.png"
xdotool key Return
wait_dialog_gone "$dlg"
wait_for_title "c.png - 모아빛 이미지 뷰어"

# Save under a new name: the suggested name in the shown folder, taken with Enter.
xdotool key --window "$WINDOW" ctrl+s
dlg=$(dialog_window)
sleep 0.5
screenshot "save-dialog"
xdotool windowfocus --sync "$dlg" key Return
wait_dialog_gone "$dlg"
for _ in $(seq 1 100); do [ -s "$pics/other/c_edited.png" ] && break; sleep 0.05; done
[ -s "$pics/other/c_edited.png" ] || fail "the save did not write c_edited.png"
[ "$(identify -format '%wx%h' "$pics/other/c_edited.png")" = "200x320" ] || fail "c_edited.png has the wrong size"

close_viewer
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo ok
