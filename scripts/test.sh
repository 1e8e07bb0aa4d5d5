#!/usr/bin/env bash
# Builds and runs every test: the release build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="$(nproc)"
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" -DCASHWRIGHT_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
