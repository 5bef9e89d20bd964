#!/usr/bin/env bash
# Sets up the machine (first run only), builds a release build of the viewer and starts it,
# optionally with a folder or a picture to open.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
PELMORA_WINDOWS=off ./scripts/setup.sh
build="$here/build-release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target pelmora
exec "$build/pelmora" "$@"
