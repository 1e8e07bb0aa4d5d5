#!/usr/bin/env bash
# Builds and runs every test: the release build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer. A failure in one build
# does not skip the other; the summary at the end names what failed and
# the exit status is non-zero when anything did.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
bash scripts/deps.sh || exit 1
jobs="$(nproc)"
failed=()
for preset in release asan; do
  echo "== $preset"
  if ! cmake --preset "$preset" -DCASHWRIGHT_WERROR=ON >/dev/null; then
    failed+=("$preset: configure")
    continue
  fi
  if ! cmake --build --preset "$preset" -j"$jobs"; then
    failed+=("$preset: build")
    continue
  fi
  if ! ctest --preset "$preset" -j"$jobs"; then
    failed+=("$preset: tests")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "== all tests passed (release and asan)"
