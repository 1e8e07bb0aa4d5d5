#!/usr/bin/env bash
# From a fresh clone of the committed tree, as CI gets it: the program
# built the README's way finds its help file from any directory, and so
# does the program `cmake --install` puts under a prefix, which also
# installs the help file, the manual pages, the completion and the
# documents (scripts/package_check.sh uses them all).
#   tests/install/fresh_clone_test.sh SOURCE_REPOSITORY
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/cw_fresh_clone.XXXXXX")
# The program's daily backups go to the scratch folder, not the user's.
export XDG_DATA_HOME="$work/data-home"
trap 'rm -rf "$work"' EXIT

git clone -q "$src" "$work/clone"
cd "$work/clone"
cmake --preset release >/dev/null
cmake --build --preset release -j8 --target cashwright >/dev/null

# F1 on the bank question: its help text, not "Help file cannot be found".
help_shows() {
    local program=$1 books
    books=$(mktemp -d "$work/books.XXXXXX")
    printf '<F1>' >"$books/keys"
    (cd "$books" && env PATH=/usr/bin:/bin "$program" --headless --keys keys --screen screen)
    if grep -q -e "cannot be found" -e "No help" "$books/screen" || ! grep -q " Help " "$books/screen"; then
        echo "no help from $program:" >&2
        cat "$books/screen" >&2
        return 1
    fi
}

help_shows "$work/clone/build/release/core/cashwright"

cmake --install build/release --prefix "$work/installed" >/dev/null
for f in bin/cashwright share/cashwright/QUARTZEL.HLP share/man/man1/cashwright.1.gz share/man/man5/cashwright.5.gz \
    share/bash-completion/completions/cashwright share/zsh/vendor-completions/_cashwright \
    share/doc/cashwright/README.md share/doc/cashwright/copyright; do
    [ -f "$work/installed/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
help_shows "$work/installed/bin/cashwright"
echo "fresh clone: help found in the build tree and in the installed program"
