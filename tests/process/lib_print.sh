# Helpers of the print tests. A print server of the test's own: a cupsd in a folder of the test,
# reached only through its socket (CUPS_SERVER), with one queue "pelmora_pdf" that writes each job
# as a PDF file; the checks of that PDF; the print window's button found on screen.
# Sourced after lib.sh or lib_windows.sh (it needs WORK, started_pids, fail and screenshot).

# start_cups: starts the server in $WORK/cups; sets CUPS_PDF to the file a finished job leaves.
start_cups() {
  local d="$WORK/cups"
  mkdir -p "$d/etc/ppd" "$d/spool/tmp" "$d/cache" "$d/state" "$d/log" "$d/pdf" "$d/run"
  cat > "$d/etc/cupsd.conf" <<CONF
Listen $d/run/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
FileDevice Yes
CONF
  /usr/sbin/cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
  started_pids+=("$!")
  export CUPS_SERVER="$d/run/cups.sock"
  local up=0
  for _ in $(seq 1 100); do
    if [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  [ "$up" = 1 ] || fail "cupsd did not start: $(cat "$d/log/cupsd.out" "$d/log/error_log" 2>/dev/null | tail -5)"
  CUPS_PDF="$d/pdf/job.pdf"
  lpadmin -p pelmora_pdf -E -v "file://$CUPS_PDF" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>/dev/null \
    || fail "could not add the PDF queue"
  lpadmin -d pelmora_pdf || fail "could not make the PDF queue the default"
}

# await_pdf: waits until the queue has finished a job and its PDF is there.
await_pdf() {
  for _ in $(seq 1 400); do
    if [ -s "$CUPS_PDF" ] && [ -z "$(lpstat -o pelmora_pdf 2>/dev/null)" ]; then return 0; fi
    sleep 0.1
  done
  fail "no PDF came out of the print queue: $(tail -5 "$WORK/cups/log/error_log" 2>/dev/null)"
}

# check_pdf_page: the PDF is one A4 page; its rendering at 72 dpi is left in $WORK/page.png.
check_pdf_page() {
  local info
  info=$(pdfinfo "$CUPS_PDF") || fail "pdfinfo could not read the PDF"
  echo "$info" | grep -Eq '^Pages: +1$' || fail "not one page: $(echo "$info" | grep Pages)"
  echo "$info" | grep -Eq '^Page size: +595(\.[0-9]+)? x 842(\.[0-9]+)? pts \(A4\)' \
    || fail "not an A4 page: $(echo "$info" | grep 'Page size')"
  pdftoppm -r 72 -singlefile -png "$CUPS_PDF" "$WORK/page" || fail "pdftoppm could not render the PDF"
}

# page_colour XMM YMM: the rendered page's colour "R G B" at a point in millimetres from the
# sheet's top-left corner.
page_colour() {
  local x y
  x=$(awk -v v="$1" 'BEGIN { printf "%d", v * 72 / 25.4 }')
  y=$(awk -v v="$2" 'BEGIN { printf "%d", v * 72 / 25.4 }')
  convert "$WORK/page.png" -crop "1x1+$x+$y" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# expect_page_colour NAME XMM YMM "R G B": the page has that colour there, within 16 per channel.
expect_page_colour() {
  local got want i
  got=($(page_colour "$2" "$3")); want=($4)
  [ "${#got[@]}" = 3 ] || fail "$1: no pixel at ($2, $3) mm"
  for i in 0 1 2; do
    local d=$(( got[i] - want[i] ))
    [ "${d#-}" -le 16 ] || fail "$1: the page shows ${got[*]} at ($2, $3) mm, expected $4"
  done
}

# find_print_button: waits until a screenshot shows the print window's print button, the only
# place filled with (20, 115, 230); sets BUTTON_X and BUTTON_Y to its middle (screen points).
# The pointer goes to the screen's corner first: where an earlier test left it over the button,
# the button shows its hover colour instead.
find_print_button() {
  local box w h x y
  xdotool mousemove 0 0 2>/dev/null || true
  for _ in $(seq 1 40); do
    screenshot print-window-button
    box=$(convert "$WORK/print-window-button.png" -fill black +opaque 'rgb(20,115,230)' \
      -fill white -opaque 'rgb(20,115,230)' -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
    read -r w h x y <<<"${box//+/}"
    if [ "${w:-0}" -ge 100 ] && [ "${w:-0}" -le 200 ] && [ "${h:-0}" -ge 30 ] && [ "${h:-0}" -le 40 ]; then
      BUTTON_X=$((x + w / 2)); BUTTON_Y=$((y + h / 2))
      return 0
    fi
    sleep 0.2
  done
  fail "no print button on screen: '$box'"
}

# screen_colour_is X Y "R G B": a fresh screenshot's colour at a screen point, within 2.
screen_colour_is() {
  screenshot screen-colour
  local got want=($3) i
  got=($(convert "$WORK/screen-colour.png" -crop "1x1+$1+$2" -depth 8 txt:- \
    | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'))
  [ "${#got[@]}" = 3 ] || return 1
  for i in 0 1 2; do local d=$(( got[i] - want[i] )); [ "${d#-}" -le 2 ] || return 1; done
}

# accept_print_dialog TITLE: waits for the system's print dialog and accepts it with Enter, again
# while it stays open (a busy machine can take a while to fill in the printers).
accept_print_dialog() {
  local dialog=""
  for _ in $(seq 1 300); do
    dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "the print dialog did not open"
  sleep 2  # the dialog lists the queues
  screenshot print-dialog
  for _ in $(seq 1 5); do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key --window "$dialog" Return 2>/dev/null || true
    sleep 3
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$dialog" || return 0
    screenshot print-dialog-still-open
  done
  fail "the print dialog did not take Enter"
}

# expect_printed_tall_picture: the page of the 400 x 600 red-over-blue picture at 50 %: fitted
# into the 190 x 277 mm area and halved it is 92.33 x 138.5 mm at (58.83, 79.25), red above
# y = 148.5 and blue below, white all around.
expect_printed_tall_picture() {
  expect_page_colour "red half" 105 110 "200 30 30"
  expect_page_colour "red half near its left edge" 60 82 "200 30 30"
  expect_page_colour "blue half" 105 190 "30 60 200"
  expect_page_colour "blue half near its right edge" 150 216 "30 60 200"
  expect_page_colour "left of the picture" 56 150 "255 255 255"
  expect_page_colour "right of the picture" 154 150 "255 255 255"
  expect_page_colour "above the picture" 105 76 "255 255 255"
  expect_page_colour "below the picture" 105 221 "255 255 255"
  expect_page_colour "the margin" 4 4 "255 255 255"
}

# make_tall_picture PATH: red over blue, 400 x 600.
make_tall_picture() {
  convert -size 400x300 xc:'rgb(200,30,30)' -size 400x300 xc:'rgb(30,60,200)' -append "$1"
}
