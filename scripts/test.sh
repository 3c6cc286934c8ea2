#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised deliverables, then the
# test suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/build.sh

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMAR_SANITIZE=address,undefined -DVELMAR_BUILD_TESTS=ON -DVELMAR_BUILD_BENCH=OFF \
  -DVELMAR_FLAVOURS="popcount;generic;pext" >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900

# The threading tests again under ThreadSanitizer (one flavour is enough:
# the flavours differ only in bit counting and attack indexing).
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMAR_SANITIZE=thread -DVELMAR_BUILD_TESTS=ON -DVELMAR_BUILD_BENCH=OFF \
  -DVELMAR_FLAVOURS=popcount >/dev/null
cmake --build build/tsan -j "$jobs"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 900 \
  -R 'EngineControlTest|SearchStress|ThreadAvailability|SearchTest' \
  -E 'SetThreadsClampsToTheLimitOfTheMode'
