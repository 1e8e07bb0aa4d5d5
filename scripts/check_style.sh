#!/usr/bin/env bash
# The house rules that no compiler enforces, each quick:
# - every tracked C++ file formatted by .clang-format;
# - clang-tidy (.clang-tidy) clean over every product folder, its headers
#   included, on the compile commands of BUILD (default build/release);
# - no public name that nothing uses (scripts/unused_names.py);
# - each library's declared dependencies the ones it uses (scripts/check_deps.py).
# Usage: scripts/check_style.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
failed=0

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror || failed=1

echo "== clang-tidy"
# Every folder that holds a library of the program, and so its headers,
# is in the header filter: a new folder cannot slip past the check.
product=$(git ls-files '*.cpp' | grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' | cut -d/ -f1 | sort -u)
filter=$(sed -n "s/^HeaderFilterRegex: *'\(.*\)'/\1/p" .clang-tidy)
for folder in $product; do
  if ! grep -Eq "$filter" <<<"/x/$folder/y.h"; then
    echo ".clang-tidy: HeaderFilterRegex leaves out the product folder $folder/" >&2
    failed=1
  fi
done
[ -f "$build/compile_commands.json" ] || cmake --preset release >/dev/null
findings=$(git ls-files '*.cpp' | grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' |
  xargs -P"$(nproc)" -n8 clang-tidy -p "$build" --quiet 2>/dev/null | grep -E "(warning|error):" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings" >&2
  failed=1
fi

echo "== public names nothing uses"
python3 scripts/unused_names.py || failed=1

echo "== library dependencies"
python3 scripts/check_deps.py || failed=1

if [ "$failed" -ne 0 ]; then
  echo "== the house rules failed" >&2
  exit 1
fi
echo "== the house rules hold"
