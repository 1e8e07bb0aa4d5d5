#!/usr/bin/env bash
# Kills the real program (SIGKILL) at random moments while it adds deposits
# (each an entry and its income line) through its screens, then proves
# every state left is sound: --check (which first undoes an unfinished
# change) finds nothing, every deposit has its income line, and a normal
# start opens every file.
# Usage: scripts/kill9.sh BINARY [KILLS]
set -uo pipefail
bin="$1"
kills="${2:-40}"
work="$(mktemp -d)"
# The program's daily backups go to the scratch folder, not the user's.
export XDG_DATA_HOME="$work/data-home"
trap 'rm -rf "$work"' EXIT
books="$work/books"
mkdir -p "$books"
run() { "$bin" --data-dir "$books" --headless --keys "$1" </dev/null >/dev/null 2>&1; }
# The books: an income account and a bank, made through the screens.
printf '<Esc>q' >"$work/quit.keys"
printf '<Esc>mcInterest<Enter>150<Enter><Esc><Esc><Esc>q' >"$work/chart.keys"
printf '<F2><Ins>First<Enter><Enter><Esc>q' >"$work/bank.keys"
printf 'First<Enter>q' >"$work/start.keys"
# One deposit, so that the register opens on its list from then on.
printf 'First<Enter>ed1<Enter><Enter>Payer<Enter>1<Enter><Enter><Esc><Esc><Esc>q' >"$work/first.keys"
for k in quit chart bank first; do
  run "$work/$k.keys" || {
    echo "kill9: setting up the books failed ($k)" >&2
    exit 1
  }
done
failed=0
for k in $(seq 1 "$kills"); do
  {
    printf 'First<Enter>ed<Ins>'
    for i in $(seq 1 60); do printf '%d<Enter><Enter>Payer %d<Enter>%d<Enter><Enter><Ins>' $((k * 100 + i)) "$i" "$i"; done
    printf '<Esc><Esc><Esc>q'
  } >"$work/add.keys"
  "$bin" --data-dir "$books" --headless --keys "$work/add.keys" </dev/null >/dev/null 2>&1 &
  pid=$!
  # Anywhere from the opening of the files to well into the adding.
  sleep "0.$(printf '%03d' $((RANDOM % 600)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if ! out="$("$bin" --data-dir "$books" --check 2>&1)"; then
    echo "kill9: kill $k left books that --check refuses:" >&2
    echo "$out" | head -20 >&2
    failed=1
    break
  fi
  # No deletions here, so every register slot is a deposit that must have
  # its one income line (slots of 144 and 75 bytes after the headers).
  entries=$(( ($(stat -c %s "$books/REGISTER.DAT") - 463) / 144 ))
  lines=$(( ($(stat -c %s "$books/CATEGORY.DAT") - 444) / 75 ))
  if [ "$entries" != "$lines" ]; then
    echo "kill9: kill $k left $entries deposits with $lines income lines" >&2
    failed=1
    break
  fi
  if ! run "$work/start.keys"; then
    echo "kill9: kill $k left books the program cannot start on" >&2
    failed=1
    break
  fi
done
entries=$(( ($(stat -c %s "$books/REGISTER.DAT") - 463) / 144 ))
[ "$failed" = 0 ] && echo "kill9: $kills kills, every state sound; $entries register slots"
exit "$failed"
