#!/usr/bin/env bash
# Speed of the search with and without the Syzygy tables on the endgame
# positions of bench/endgames.epd (3 to 5 men), beside Stockfish from the
# Debian archive with and without its SyzygyPath, runs alternated.
# Usage: scripts/tablebase_bench.sh [ENGINE] [DEPTH] [STOCKFISH_DEPTH] [RUNS] [FILE.epd]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=$(realpath "${1:-build/release/velmar-popcount}")
depth=${2:-16}
sfdepth=${3:-20}
runs=${4:-3}
tables=$(realpath ../shared/data/syzygy)
epd=$(realpath "${5:-bench/endgames.epd}")
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

velmar() {  # velmar PATH -> nodes/s
  printf 'SyzygyPath = %s\n' "$1" >"$work/velmar.ini"
  (cd "$work" && "$engine" -benchmark 16 1 depth "$depth" "$epd") |
    sed -n 's/^Average speed : \(.*\) nodes\/s$/\1/p' | tr -d ' '
}
fish() {  # fish PATH -> nodes/s
  { echo "setoption name SyzygyPath value $1"; echo "bench 16 1 $sfdepth $epd depth"; echo quit; } |
    "$stockfish" 2>&1 | sed -n 's/^Nodes\/second *: *//p'
}

printf '%-4s %12s %12s %12s %12s\n' run velmar-off velmar-on sf-off sf-on
for run in $(seq "$runs"); do
  a=$(velmar "<empty>"); b=$(velmar "$tables")
  c=""; d=""
  if [ -x "$stockfish" ]; then c=$(fish "<empty>"); d=$(fish "$tables"); fi
  printf '%-4s %12s %12s %12s %12s\n' "$run" "$a" "$b" "$c" "$d"
done
