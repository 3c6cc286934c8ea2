#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised deliverables, then the
# test suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/build.sh

# Each optimised deliverable counts moves and searches from its command line,
# so a broken build of any flavour fails here (a few seconds each).
smoke_dir=$(mktemp -d)
trap 'rm -rf "$smoke_dir"' EXIT
expect_line() {  # expect_line OUTPUT LINE WHAT
  if ! grep -qxF -- "$2" <<<"$1"; then
    echo "$3: expected the line '$2' in:" >&2
    echo "$1" >&2
    exit 1
  fi
}
for flavour in generic popcount pext; do
  exe=$PWD/build/release/velmar-$flavour
  case $flavour in
    popcount) needs=popcnt ;;
    pext) needs=bmi2 ;;
    *) needs= ;;
  esac
  if [ -n "$needs" ] && ! grep -qw "$needs" /proc/cpuinfo; then
    echo "smoke: velmar-$flavour skipped, this processor has no $needs"
    continue
  fi
  out=$(cd "$smoke_dir" && "$exe" -perft 5)
  expect_line "$out" "Nodes = 4 865 609" "velmar-$flavour -perft 5"
  out=$(cd "$smoke_dir" && "$exe" -perft 4 -fen "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
  expect_line "$out" "Nodes = 4 085 603" "velmar-$flavour -perft 4 (Kiwipete)"
  out=$(cd "$smoke_dir" && "$exe" -perftd 5 -fen "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1")
  expect_line "$out" "Nodes e.p       = 1 165" "velmar-$flavour -perftd 5"
  out=$(cd "$smoke_dir" && "$exe" -divide 3 -fen "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1")
  expect_line "$out" "total : 9 467" "velmar-$flavour -divide 3"
  out=$(cd "$smoke_dir" && "$exe" -benchmark 16 1 depth 7)
  expect_line "$out" "Position 24 / 24" "velmar-$flavour -benchmark"
  expect_line "$out" "Number of threads : 1" "velmar-$flavour -benchmark"
  if grep -qx "Nodes : 0" <<<"$out"; then
    echo "velmar-$flavour -benchmark searched no node" >&2
    exit 1
  fi
  echo "smoke: velmar-$flavour counts and searches"
done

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
  -R 'EngineControlTest|SearchStress|ThreadAvailability|SearchTest|YbwcSearch|LazySmpThreads|TablebaseThreads|UciTablebaseFixture' \
  -E 'SetThreadsClampsToTheLimitOfTheMode'
