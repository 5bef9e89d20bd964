#!/usr/bin/env bash
# Runs ctest in BUILD inside a session bus with a private Xvfb display, so the window tests
# never touch the user's own display. Stops only the processes it started.
set -euo pipefail
build="$1"; shift || true
if [ -z "${PELMORA_IN_SESSION:-}" ]; then
  export PELMORA_IN_SESSION=1
  exec dbus-run-session -- "$0" "$build" "$@"
fi
export NO_AT_BRIDGE=1
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY="$display"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
