#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# verimo --record with a file it cannot write: no folder, no permission, a
# full disk (/dev/full), no file named. Each is refused on stderr, naming the
# file and why, with status 2 and nothing on stdout, before any window (no
# display is given, so a window would fail otherwise).
# Usage: check_record_refusals.sh PROGRAM
set -euo pipefail
program=$1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
mkdir "$dir/locked" && chmod a-w "$dir/locked"
failed=0
fail() { echo "verimo --record: $*" >&2; failed=1; }

check() { # expected-reason arguments...
  local reason=$1 status=0
  shift
  "$program" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  [ "$status" -eq 2 ] || fail "$*: exit status $status, not 2"
  [ ! -s "$dir/out" ] || fail "$*: printed on stdout: $(cat "$dir/out")"
  grep -q -- "^verimo: .*$reason" "$dir/err" || fail "$*: stderr does not say '$reason': $(cat "$dir/err")"
}

check "$dir/no/such/folder/r.csv: No such file or directory" --record "$dir/no/such/folder/r.csv"
check "/dev/full: No space left on device" --record=/dev/full
check "a file name must follow --record" --chart --record
# Root may write anywhere: the permission case only means something for others.
if [ "$(id -u)" -ne 0 ]; then
  check "$dir/locked/r.csv: Permission denied" --record "$dir/locked/r.csv"
fi
exit $failed
