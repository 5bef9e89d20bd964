#!/usr/bin/env bash
# The three bars used with the pointer in the dark theme at the default size, then a window
# 900 points wide in both themes (lib_bars.sh).
source "$(dirname "$0")/lib_bars.sh"
bars_round dark
narrow_round
echo ok
