#!/usr/bin/env bash
# Builds the Debian package with Debian's compiler flags, has lintian check
# it, and uses the program as a person on another machine would: from the
# package unpacked into a scratch root, from a `cmake --install` into a
# scratch prefix, and installed and removed again by dpkg in a root of its
# own. Each time the program runs from PATH as a user without privileges
# (nobody, when this runs as root) in the POSIX locale: --version, --help,
# F1 on a headless run, `report`, `export` and `banks` on small books made
# through its screens, the bash and zsh completion, and both manual pages.
#   scripts/package_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
bash scripts/deps.sh || exit 1
jobs=${CW_JOBS:-6}

say() { echo "package_check: $*"; }
fail() {
    echo "package_check: FAILED: $*" >&2
    exit 1
}
need() { command -v "$1" >/dev/null || fail "$1 is missing (apt-get install $2)"; }
need cmake cmake
need cpack cmake
need dpkg-deb dpkg
need dpkg-buildflags dpkg-dev
need dpkg-shlibdeps dpkg-dev
need lintian lintian
need groff groff-base
need man man-db
need zsh zsh
need ledger ledger
need setpriv util-linux
need tmux tmux

version=$(sed -n 's/^project(cashwright VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"

work=$(mktemp -d "${TMPDIR:-/tmp}/cw_package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The user's side must be able to reach what is unpacked here.
chmod 755 "$work"

# ---- the user the program runs as
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    group=$(id -g "$user")
    as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups -- "$@"; }
else
    user=$(id -un)
    as_user() { "$@"; }
fi
home="$work/home"
mkdir -p "$home"
[ "$(id -u)" -eq 0 ] && chown "$user" "$home"
# Run as the user, in the POSIX locale, with BIN first on PATH.
run_in() {
    local bin=$1
    shift
    as_user env -i HOME="$home" LANG=C LC_ALL=C PATH="$bin:/usr/bin:/bin" "$@"
}

# ---- the source pages: no warning from groff
for page in man/cashwright.1 man/cashwright.5; do
    out=$(groff -ww -z -man "$page" 2>&1) || fail "groff on $page: $out"
    [ -z "$out" ] || fail "groff warns on $page: $out"
done
say "groff -ww -z: both manual pages clean"
for page in man/cashwright.1 man/cashwright.5; do
    grep -q "^\.TH .*\"cashwright $version\"" "$page" || fail "$page: not the pages of version $version"
done

# ---- the package
build="$src/build/package"
(
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CXXFLAGS CFLAGS LDFLAGS
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DCASHWRIGHT_TESTS=OFF -DCASHWRIGHT_BENCH=OFF >/dev/null
    cmake --build "$build" -j"$jobs" --target cashwright >/dev/null
    rm -f "$build"/*.deb
    cd "$build" && cpack -G DEB >/dev/null
) || fail "building the package"
deb=$(ls "$build"/cashwright_"$version"_*.deb)
say "built $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6 (>=' <<<"$depends" && grep -q 'fonts-dejavu-core' <<<"$depends" ||
    fail "the dependencies are not those of the program: $depends"
# A machine of this kind holds every dependency at the version asked for,
# so dpkg -i needs nothing forced there.
IFS=',' read -r -a dep_list <<<"$depends"
for dep in "${dep_list[@]}"; do
    read -r name op want <<<"${dep//[()]/}"
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is not installed here"
    if [ -n "$op" ]; then
        dpkg --compare-versions "$have" "$op" "$want" || fail "dependency $name: $have here, the package asks $op $want"
    fi
done

lint=$(lintian --fail-on error --pedantic "$deb" 2>&1) || fail "lintian: $lint"
lint=$(grep -v "running with root privileges" <<<"$lint" || true)
if [ -n "$lint" ]; then
    echo "$lint" | sed 's/^/package_check: lintian: /'
else
    say "lintian: nothing to say"
fi

# ---- the books: made through the program's own screens
make_books() {
    local bin=$1 books=$2 k
    rm -rf "$books"
    as_user mkdir -p "$books"
    printf '<Esc>q' >"$work/quit.keys"
    printf '<Esc>mcInterest<Enter>150<Enter><Esc><Esc><Esc>q' >"$work/chart.keys"
    printf '<F2><Ins>First<Enter><Enter><Esc>q' >"$work/bank1.keys"
    printf '<F2><Ins>Second Bank<Enter><Enter><Esc>q' >"$work/bank2.keys"
    printf 'First<Enter>ed1<Enter>01/15/26<Enter>Payer<Enter>12.34<Enter><Enter><Esc><Esc><Esc>q' >"$work/deposit.keys"
    for k in quit chart bank1 bank2 deposit; do
        run_in "$bin" cashwright --data-dir "$books" --headless --keys "$work/$k.keys" </dev/null >/dev/null ||
            fail "making the books ($k)"
    done
}

# ---- every check of an installed tree: PREFIX holds bin/ and share/
check_tree() {
    local prefix=$1 label=$2 bin=$1/bin out
    [ -x "$bin/cashwright" ] || fail "$label: no $bin/cashwright"
    for f in share/cashwright/QUARTZEL.HLP share/man/man1/cashwright.1.gz share/man/man5/cashwright.5.gz \
        share/bash-completion/completions/cashwright share/zsh/vendor-completions/_cashwright \
        share/doc/cashwright/README.md share/doc/cashwright/copyright share/doc/cashwright/maps/debit-credit.map; do
        [ -f "$prefix/$f" ] || fail "$label: not installed: $f"
    done
    out=$(run_in "$bin" sh -c 'command -v cashwright')
    [ "$out" = "$bin/cashwright" ] || fail "$label: cashwright on PATH is $out"

    out=$(run_in "$bin" cashwright --version) || fail "$label: --version"
    [ "$out" = "cashwright $version" ] || fail "$label: --version says '$out'"
    out=$(run_in "$bin" cashwright --help) || fail "$label: --help"
    grep -q '^usage: cashwright' <<<"$out" && grep -q 'cashwright banks' <<<"$out" || fail "$label: --help: $out"

    # F1 on the first question shows its text from the installed help file,
    # run from a directory that holds no help file.
    local books="$home/books" want
    make_books "$bin" "$books"
    want=$(awk '/^@ENTER_BA/ { t = 1; next } /^@/ { t = 0 } t' "$prefix/share/cashwright/QUARTZEL.HLP" | sed -n 3p)
    [ -n "$want" ] || fail "$label: no ENTER_BA topic in the installed help file"
    printf '<F1>' >"$work/f1.keys"
    run_in "$bin" sh -c 'cd "$1" && cashwright --headless --keys "$2" --screen screen.txt' sh "$books" "$work/f1.keys" \
        </dev/null || fail "$label: the headless run"
    grep -qF "$want" "$books/screen.txt" || fail "$label: F1 shows no help: $(cat "$books/screen.txt")"
    # Without the installed file the program says so: the text came from
    # beside the program, not from somewhere else on this machine.
    if [ -e /usr/share/cashwright/QUARTZEL.HLP ] || [ -e /usr/local/share/cashwright/QUARTZEL.HLP ]; then
        say "$label: a help file is installed on this machine; not checking that the help is the prefix's"
    else
        mv "$prefix/share/cashwright" "$prefix/share/cashwright.away"
        run_in "$bin" sh -c 'cd "$1" && cashwright --headless --keys "$2" --screen screen.txt' sh "$books" \
            "$work/f1.keys" </dev/null || fail "$label: the headless run without help"
        mv "$prefix/share/cashwright.away" "$prefix/share/cashwright"
        grep -q "Help file cannot be found" "$books/screen.txt" || fail "$label: help found without the installed file"
    fi

    out=$(run_in "$bin" cashwright report register --data-dir "$books" --bank First --from 2026-01-01 \
        --to 2026-12-31 --format csv) || fail "$label: report"
    [ "$out" = $'id,date,description,deposit,check\r\n1,2026-01-15,Payer,12.34,0.00\r' ] ||
        fail "$label: report register: $out"
    out=$(run_in "$bin" cashwright report register --data-dir "$books" --bank First --from 2026-01-01 --to 2026-12-31)
    grep -q "CHECK REGISTER" <<<"$out" && grep -q "Payer  *12.34" <<<"$out" || fail "$label: text report: $out"
    run_in "$bin" cashwright export --format ledger --data-dir "$books" -o "$home/books.journal" ||
        fail "$label: export"
    out=$(run_in "$bin" ledger -f "$home/books.journal" balance Assets) || fail "$label: ledger on the export"
    grep -q "12.34 USD  *Assets:Bank:First" <<<"$out" || fail "$label: the exported balance: $out"
    out=$(run_in "$bin" cashwright banks --data-dir "$books")
    [ "$out" = $'First\nSecond Bank' ] || fail "$label: banks: $out"

    # bash: the installed script sourced, then asked as bash asks.
    out=$(run_in "$bin" bash --norc --noprofile -c '
        source "$1/share/bash-completion/completions/cashwright"
        complete -p cashwright
        ask() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _cashwright
                echo "$* => ${COMPREPLY[*]}"; }
        ask cashwright ""
        ask cashwright report ""
        ask cashwright export --format ""
        ask cashwright backup -
        ask cashwright report register --data-dir "$2" --bank ""
        ask cashwright report register --data-dir="$2" --bank = S
        ask cashwright import "$2/BANKS.D"' sh "$prefix" "$books") || fail "$label: bash completion: $out"
    local reports
    reports=$(run_in "$bin" cashwright report --help | awk '/^NAME is one of/ { n = 1; next } n && /^$/ { exit }
        n { printf "%s%s", s, $1; s = " " }')
    for want in "complete -F _cashwright cashwright" "cashwright  => report import export banks backup backups restore" \
        "cashwright backup - => --to --data-dir --help" \
        "cashwright report  => $reports" "cashwright export --format  => ledger beancount" \
        "--bank  => First Second\\ Bank" "--bank = S => Second\\ Bank" "BANKS.D => $books/BANKS.DAT"; do
        grep -qF -- "$want" <<<"$out" || fail "$label: bash completion lacks '$want' in: $out"
    done

    # zsh: the function loads through compinit, and Tab in a real zsh (in
    # tmux) offers what the line asks for.
    out=$(run_in "$bin" zsh -f -c '
        fpath=("$1/share/zsh/vendor-completions" $fpath)
        autoload -Uz compinit && compinit -u -D
        print -r -- "${_comps[cashwright]}"' sh "$prefix" 2>&1) || fail "$label: zsh: $out"
    [ "$out" = "_cashwright" ] || fail "$label: zsh does not load the completion: $out"
    printf 'fpath=(%q $fpath)\nautoload -Uz compinit && compinit -u -D\nPS1="> "\n' \
        "$prefix/share/zsh/vendor-completions" >"$home/.zshrc"
    local sock="$home/tmux.sock"
    run_in "$bin" tmux -S "$sock" new-session -d -x 120 -y 40 -c "$home" \
        env HOME="$home" ZDOTDIR="$home" zsh -i || fail "$label: tmux"
    zsh_offers() {
        local line=$1
        shift
        run_in "$bin" tmux -S "$sock" send-keys C-u 'clear' Enter
        sleep 0.2
        run_in "$bin" tmux -S "$sock" send-keys "$line" Tab
        for _ in $(seq 1 50); do
            out=$(run_in "$bin" tmux -S "$sock" capture-pane -p)
            local all=1 w
            for w in "$@"; do grep -qF -- "$w" <<<"$out" || all=""; done
            [ -n "$all" ] && return 0
            sleep 0.1
        done
        run_in "$bin" tmux -S "$sock" kill-server
        fail "$label: zsh offers for '$line' lack one of '$*': $out"
    }
    zsh_offers "cashwright " report import export banks backup backups restore
    local -a report_names
    read -r -a report_names <<<"$reports"
    zsh_offers "cashwright report " "${report_names[@]}"
    zsh_offers "cashwright export --format " ledger beancount
    zsh_offers "cashwright report register --data-dir $books --bank " First 'Second\ Bank'
    run_in "$bin" tmux -S "$sock" kill-server

    # The manual pages render without a warning.
    local page
    for page in man1/cashwright.1.gz man5/cashwright.5.gz; do
        out=$(run_in "$bin" env MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" 2>&1 >"$home/page.txt") ||
            fail "$label: man -l $page: $out"
        [ -z "$out" ] || fail "$label: man -l $page warns: $out"
        grep -q "^NAME" "$home/page.txt" && grep -q "cashwright" "$home/page.txt" || fail "$label: man -l $page"
    done
    out=$(run_in "$bin" env MANPATH="$prefix/share/man" man -w 5 cashwright)
    [ "$out" = "$prefix/share/man/man5/cashwright.5.gz" ] || fail "$label: man 5 cashwright finds $out"
    say "$label: version, help, F1, report, export, banks, bash and zsh completion, manual pages"
}

root="$work/root"
dpkg-deb -x "$deb" "$root"
check_tree "$root/usr" "package unpacked"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" "cmake --install"

# ---- dpkg installs and removes it, leaving nothing behind, in a root of
# its own (its dependencies are this machine's, not that root's).
droot="$work/dpkg"
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates" "$droot/var/log"
: >"$droot/var/lib/dpkg/status"
# dpkg wants the system directories on PATH, which a user's often lacks.
dpkg_in() {
    PATH="/usr/local/sbin:/usr/sbin:/sbin:$PATH" dpkg --root="$droot" --log="$droot/var/log/dpkg.log" \
        --force-not-root --force-depends "$@"
}
dpkg_in -i "$deb" >/dev/null 2>"$work/dpkg.err" || fail "dpkg -i: $(cat "$work/dpkg.err")"
[ -x "$droot/usr/bin/cashwright" ] || fail "dpkg -i put no program in usr/bin"
out=$(run_in "$droot/usr/bin" cashwright --version)
[ "$out" = "cashwright $version" ] || fail "dpkg -i: --version says '$out'"
dpkg_in --purge cashwright >/dev/null 2>"$work/dpkg.err" || fail "dpkg --purge: $(cat "$work/dpkg.err")"
left=$(cd "$droot" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "dpkg --purge left: $left"
say "dpkg: installed, run and purged without a trace"
say "all checks passed"
