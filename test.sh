#!/usr/bin/env bash
# Sets up the machine (first run only), builds the viewer and its tests, and runs every test:
# the unit tests, and the process-level tests in a real window under a private Xvfb display; the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, with a short run of each
# fuzz driver (PELMORA_SANITIZE=off leaves that out). Then the same for the Windows build
# (cross-compiled, run under wine) unless PELMORA_WINDOWS=off.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
./scripts/setup.sh
build="$here/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
code=0
"$here/scripts/run-tests.sh" "$build" || code=$?
if [ "${PELMORA_SANITIZE:-on}" != "off" ]; then
  "$here/scripts/test-sanitizers.sh" || code=$?
fi
if [ "${PELMORA_WINDOWS:-auto}" != "off" ] && [ -f "$here/scripts/windows-packages.txt" ]; then
  "$here/scripts/test-windows.sh" || code=$?
fi
exit "$code"
