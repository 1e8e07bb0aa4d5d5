#!/usr/bin/env bash
# Builds the program (installing what is missing) and runs it on a data
# directory: scripts/run.sh [DATA_DIR] [more program options]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target cashwright >/dev/null
data="${1:-$HOME/cashwright-data}"
[ $# -gt 0 ] && shift
mkdir -p "$data"
exec build/release/core/cashwright --data-dir "$data" "$@"
