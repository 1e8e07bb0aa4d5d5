#!/usr/bin/env bash
# Builds the program (installing what is missing) and runs it on a data
# directory: scripts/run.sh [DATA_DIR] [more program options]
# Says what it does on standard error; the build shows its progress.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run.sh: $*" >&2; }
say "checking the packages the build needs"
bash scripts/deps.sh
say "configuring the release build in build/release"
cmake --preset release >/dev/null
say "building cashwright (the first build takes a minute or two; later ones only rebuild what changed)"
cmake --build --preset release -j"$(nproc)" --target cashwright >&2
data="${1:-$HOME/cashwright-data}"
[ $# -gt 0 ] && shift
mkdir -p "$data"
say "starting cashwright on the data in $data"
exec build/release/core/cashwright --data-dir "$data" "$@"
