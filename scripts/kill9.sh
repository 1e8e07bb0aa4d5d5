#!/usr/bin/env bash
# Kills the real program (SIGKILL) at random moments while it adds payees
# through its screens, then proves every state left is sound: --check
# (which first undoes an unfinished change) finds nothing, and a normal
# start opens every file. Usage: scripts/kill9.sh BINARY [KILLS]
set -uo pipefail
bin="$1"
kills="${2:-40}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
books="$work/books"
mkdir -p "$books"
printf '<Esc>q' >"$work/quit.keys"
"$bin" --data-dir "$books" --headless --keys "$work/quit.keys" </dev/null >/dev/null 2>&1 || {
  echo "kill9: the first start failed" >&2
  exit 1
}
{
  printf '<Esc>m<Enter>'
  for i in $(seq 1 60); do printf 'Payee %03d<Enter>%d Main St<Enter>Springfield<Enter><Ins>' "$i" "$i"; done
  printf '<Esc><Esc><Esc>q'
} >"$work/add.keys"
failed=0
for k in $(seq 1 "$kills"); do
  "$bin" --data-dir "$books" --headless --keys "$work/add.keys" </dev/null >/dev/null 2>&1 &
  pid=$!
  # Anywhere from the opening of the files to well into the adding.
  sleep "0.$(printf '%03d' $((RANDOM % 700)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if ! out="$("$bin" --data-dir "$books" --check 2>&1)"; then
    echo "kill9: kill $k left books that --check refuses:" >&2
    echo "$out" >&2
    failed=1
    break
  fi
  if ! "$bin" --data-dir "$books" --headless --keys "$work/quit.keys" </dev/null >/dev/null 2>&1; then
    echo "kill9: kill $k left books the program cannot start on" >&2
    failed=1
    break
  fi
done
[ "$failed" = 0 ] && echo "kill9: $kills kills, every state sound; $(($(stat -c %s "$books/PAYEE.DAT") / 80)) payee slots"
exit "$failed"
