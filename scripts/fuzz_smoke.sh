#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UBSan) as the
# README's fuzzing section does and runs each for SECONDS (default 60) on
# a scratch copy of its corpus in fuzz/corpus/. Fails on the first crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(datafile writes term_decode keyscript helpfile statement settings)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCASHWRIGHT_FUZZ=ON -DCASHWRIGHT_SANITIZE=ON \
  -DCASHWRIGHT_TESTS=OFF -DCASHWRIGHT_BENCH=OFF >/dev/null
cmake --build build/fuzz -j8 --target "${targets[@]/#/fuzz_}" >/dev/null
work="$(mktemp -d)"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  echo "== fuzz_$t for ${seconds}s"
  (cd "$work" && "$OLDPWD/build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=70000 \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "$work/$t" 2>"$work/$t.log") || {
    tail -60 "$work/$t.log" >&2
    echo "== fuzz_$t failed" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units" "$work/$t.log" || true
done
echo "== every fuzz target ran ${seconds}s without a failure"
