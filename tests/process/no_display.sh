#!/usr/bin/env bash
# Without a display the viewer ends with exit code 1 and prints nothing.
source "$(dirname "$0")/lib.sh"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$EXE" >"$WORK/out.txt" 2>&1 || code=$?
[ "$code" = 1 ] || fail "exit code $code"
[ ! -s "$WORK/out.txt" ] || fail "printed: $(cat "$WORK/out.txt")"
echo ok
