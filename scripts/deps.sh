#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing.
set -euo pipefail
# Build: compiler, GoogleTest, Google Benchmark, SQLite (the benchmark peer),
# libcups (printing), cairo with fontconfig and the DejaVu fonts (PDF), libofx
# (OFX/QFX statements), libcsv (CSV statements), libarchive (the backups:
# tar archives compressed with zstd, read back after writing).
# git and python3 (the fresh-clone test, the style checks).
# Tests only: tmux (real terminals), xterm with xvfb, x11-apps and
# xfonts-base (xterm's window read back as pixels), clang (fuzz smoke), clang-format and
# clang-tidy (the house style), the CUPS scheduler with cups-filters,
# poppler-utils (reading PDFs back), ledger, hledger and beancount (reading
# exported journals back), faketime (the suites run on other days); lintian,
# dpkg-dev, groff-base, man-db and zsh (the package, its manual pages and its
# completion, scripts/package_check.sh); util-linux and mount (a small tmpfs in
# a mount namespace of the test's own, for a real full and read-only disk);
# tar (archives that are not the program's own, for the backup tests).
PKGS=(cmake g++ make pkg-config git python3 googletest libgtest-dev libbenchmark-dev libsqlite3-dev
      libcups2-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core libofx-dev libcsv-dev
      tmux xterm xvfb x11-apps xfonts-base clang libclang-rt-dev cups cups-daemon cups-client cups-filters poppler-utils
      clang-format clang-tidy ledger hledger beancount faketime lintian dpkg-dev groff-base man-db zsh
      util-linux mount libarchive-dev tar)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
