#!/bin/sh
# Runs one program of the Windows build through wine for ctest (the build's test emulator), with
# the environment that the build sets (WINEPREFIX and friends).
#
# Under a full parallel ctest, wine now and then fails to start a program: it ends with status 1
# within a few milliseconds, before the program runs or prints anything (about one start in
# three thousand). No program of ours can end that fast under wine (a start alone takes some
# 200 ms), so such an end is taken for a failed start and the run is tried again, twice at most.
tries=0
while :; do
    started=$(date +%s%N)
    wine "$@"
    status=$?
    elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    tries=$((tries + 1))
    if [ "$status" -eq 0 ] || [ "$elapsed_ms" -ge 60 ] || [ "$tries" -ge 3 ]; then exit "$status"; fi
    echo "wine-run: wine ended with status $status after $elapsed_ms ms without starting; again" >&2
done
