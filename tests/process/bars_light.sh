#!/usr/bin/env bash
# The three bars used with the pointer in the light theme at the default size, with a picture and without (lib_bars.sh).
source "$(dirname "$0")/lib_bars.sh"
bars_round light
empty_round
echo ok
