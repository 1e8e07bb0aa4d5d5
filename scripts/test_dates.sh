#!/usr/bin/env bash
# The suite on other days: every test of BUILD (default build/release) run
# with the clock set by faketime to a day with a one-digit month and day,
# the leap day and the last day the books' dates hold. A test that passes
# only near the day it was written fails here.
# Usage: scripts/test_dates.sh [BUILD]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build="${1:-build/release}"
failed=()
for day in "2027-01-04 09:30:00" "2028-02-29 12:00:00" "2099-12-31 10:00:00"; do
  echo "== the suite on $day"
  if ! (cd "$build" && faketime "$day" ctest -j"$(nproc)" --output-on-failure); then
    failed+=("$day")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED on: ${failed[*]}" >&2
  exit 1
fi
echo "== the suite passed on every day"
