#!/usr/bin/env bash
# pelmora.exe under wine: the help window's register button writes the registration under
# HKEY_CURRENT_USER through the system's reg program: the .jpg class names the viewer's ProgID,
# and the ProgID's open command is this executable's path in quotes followed by "%1".
source "$(dirname "$0")/lib_windows.sh"

rm -f "$APP_DIR/pelmora.ini"
start_viewer
wait_for_title "모아빛 이미지 뷰어"
click_register_button "rgb(37,99,235)" help

query() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r'; }
progid=""
for _ in $(seq 1 300); do
  progid=$(query 'HKCU\Software\Classes\.tiff' | grep -o 'MoabichImageViewer\.Image' || true)
  [ -n "$progid" ] && break
  sleep 0.1
done
[ -n "$progid" ] || fail "the last registration (.tiff) did not arrive: $(query 'HKCU\Software\Classes\.tiff')"
query 'HKCU\Software\Classes\.jpg' | grep -q 'REG_SZ *MoabichImageViewer\.Image$' \
  || fail ".jpg: $(query 'HKCU\Software\Classes\.jpg')"
exe="$(win_path "$APP_DIR/pelmora.exe")"
command=$(query 'HKCU\Software\Classes\MoabichImageViewer.Image\shell\open\command')
grep -qF "\"$exe\" \"%1\"" <<<"$command" || fail "open command: $command (exe $exe)"
close_viewer
wait_exit
[ "$VIEWER_EXIT" = 0 ] || fail "exit code $VIEWER_EXIT"
echo ok
