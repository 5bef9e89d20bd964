#!/usr/bin/env bash
# pelmora.exe under wine prints on A4 through GDI: Ctrl+P opens the print window, its print
# button brings up the system's print dialog, and accepting it sends the page through wine's
# printer, which is a queue of the test's own print server, into a PDF. The page shows the
# picture's colours where the layout puts them and white around them, and the window has closed.
source "$(dirname "$0")/lib_windows.sh"
source "$(dirname "$0")/lib_print.sh"

start_cups
# Wine hands its PostScript to the queue on the queue's default paper, and its print dialog takes
# a preset only when the preset names the printer, so the queue itself holds A4 here.
lpadmin -p pelmora_pdf -o PageSize=A4 || fail "could not set the queue's paper"
# Wine takes its printers from the print server that the programs of its session see, and the
# other tests' programs see none: this test runs in a wine prefix and server of its own, made
# while the test's print server is up. Ending the server ends every program of the test.
export WINEPREFIX="$WORK/wineprefix"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'cleanup; wineserver -k >/dev/null 2>&1 || true' EXIT
WINEDLLOVERRIDES="mscoree=d;mshtml=d" wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot failed"

pics="$WORK/pics"
mkdir -p "$pics"
make_tall_picture "$pics/tall.png"
printf 'print_size_mode=custom\r\nprint_custom_percent=50\r\n' > "$APP_DIR/pelmora.ini"

start_viewer "$(win_path "$pics/tall.png")"
wait_for_title "tall.png - 모아빛 이미지 뷰어"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
sleep 0.5
xdotool key --window "$WINDOW" ctrl+p
find_print_button
xdotool mousemove "$BUTTON_X" "$BUTTON_Y"; sleep 0.2
xdotool click 1
accept_print_dialog Print
await_pdf
check_pdf_page
expect_printed_tall_picture

# Printed: the window has closed, so its button is gone.
gone=0
for _ in $(seq 1 20); do
  screen_colour_is "$BUTTON_X" "$BUTTON_Y" "20 115 230" || { gone=1; break; }
  sleep 0.2
done
[ "$gone" = 1 ] || fail "the print window is still open after printing"
kill "$VIEWER_PID" 2>/dev/null || true
echo ok
