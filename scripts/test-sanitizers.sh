#!/usr/bin/env bash
# The unit tests once more, in a build with AddressSanitizer and UndefinedBehaviorSanitizer, so
# a read or write out of bounds or undefined behaviour fails the run. With clang (installed by
# scripts/setup.sh) the same build holds the fuzz drivers, and each gets a short run from a fixed
# seed on the seed files written by the test fixtures; any crash, out-of-bounds access or broken
# check of a driver fails the run, with the input that did it kept in the work folder.
#   PELMORA_SANITIZE_BUILD  the build tree (default: build-sanitize)
#   PELMORA_FUZZ_SECONDS    seconds per fuzz driver (default 20; 0 leaves the fuzz runs out)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELMORA_SANITIZE_BUILD:-$root/build-sanitize}"
seconds="${PELMORA_FUZZ_SECONDS:-20}"
jobs="$(nproc)"

fuzz=OFF
compilers=()
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  fuzz=ON
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
# Light optimisation and line tables only: quicker to build, and reports still name the lines.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DPELMORA_FUZZ="$fuzz" -DPELMORA_BENCH=OFF "${compilers[@]}" >/dev/null
drivers=()
if [ "$fuzz" = ON ]; then
  drivers=(fuzz_decode_jpeg fuzz_decode_png fuzz_decode_bmp fuzz_decode_webp fuzz_decode_gif fuzz_decode_tiff
           fuzz_exif fuzz_settings)
fi
cmake --build "$build" -j "$jobs" --target pelmora_tests "${drivers[@]}" ${drivers:+fuzz_seeds}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
code=0
"$root/scripts/run-tests.sh" "$build" -L unit || code=$?

if [ "${#drivers[@]}" -gt 0 ] && [ "$seconds" -gt 0 ]; then
  seeds="$build/fuzz-seeds"
  work="$build/fuzz-work"
  rm -rf "$seeds" "$work"
  mkdir -p "$work"
  "$build/fuzz/fuzz_seeds" "$seeds"
  # A driver can hold pictures of the decoders' largest size: two at a time.
  run_driver() {
    local d="$1"
    mkdir -p "$work/$d/corpus"
    if "$build/fuzz/$d" -seed=1 -max_total_time="$seconds" -max_len=65536 -timeout=60 -rss_limit_mb=4096 \
        -artifact_prefix="$work/$d/" "$work/$d/corpus" "$seeds/$d" >"$work/$d/log" 2>&1; then
      echo "fuzz: $d: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$work/$d/log" || echo done)"
    else
      echo "fuzz: $d FAILED; the input that failed is in $work/$d/:" >&2
      tail -n 40 "$work/$d/log" >&2
      return 1
    fi
  }
  export -f run_driver
  export build work seeds seconds
  printf '%s\n' "${drivers[@]}" | xargs -P 2 -I{} bash -c 'run_driver {}' || code=1
fi
exit "$code"
