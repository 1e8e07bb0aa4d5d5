#!/usr/bin/env bash
# Every outside program that the tests and CI call, with the Debian package
# that brings it (installed by scripts/deps.sh). Run after deps.sh: a name
# that does not resolve is a missing install step, which a tool installed
# by hand on one machine would hide.
set -uo pipefail
tools=(
  "cmake cmake" "g++ g++" "git git" "python3 python3"
  "tmux tmux" "faketime faketime" "xterm xterm" "Xvfb xvfb" "xwd x11-apps"
  "clang clang" "clang++ clang" "clang-format clang-format" "clang-tidy clang-tidy"
  "ledger ledger" "hledger hledger" "bean-check beancount" "bean-query beancount"
  "pdftotext poppler-utils"
  "/usr/sbin/cupsd cups-daemon" "/usr/sbin/lpadmin cups-client" "lpstat cups-client"
  "cupsenable cups-client" "cupsdisable cups-client" "cupsreject cups-client"
  "/usr/lib/cups/filter/pdftopdf cups-filters"
  "lintian lintian" "dpkg-deb dpkg" "dpkg-buildflags dpkg-dev" "dpkg-shlibdeps dpkg-dev"
  "groff groff-base" "man man-db" "zsh zsh" "setpriv util-linux"
)
missing=0
for entry in "${tools[@]}"; do
  read -r command package <<<"$entry"
  if ! PATH="/usr/sbin:/sbin:$PATH" command -v "$command" >/dev/null 2>&1; then
    echo "$command not found: install the Debian package $package (scripts/deps.sh)" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "== every test tool resolves (${#tools[@]})"
exit "$missing"
