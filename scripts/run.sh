#!/usr/bin/env bash
# Sets up, builds and starts the engine (the popcount build) on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/release/velmar-popcount "$@"
