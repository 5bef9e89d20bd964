#!/usr/bin/env bash
# Runs ctest in BUILD inside a session bus of its own. The unit tests need no display; each
# window test starts a private Xvfb, so no test touches the user's own display.
set -euo pipefail
build="$1"; shift || true
if [ -z "${PELMORA_IN_SESSION:-}" ]; then
  export PELMORA_IN_SESSION=1
  exec dbus-run-session -- "$0" "$build" "$@"
fi
export NO_AT_BRIDGE=1
unset DISPLAY WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
