#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One program's command line against its man page, without a display: --help
# and --version name the program, -h is --help, an unknown option or a stray
# argument is refused with the usage on stderr and status 2, every option
# --help lists has its entry in the man pages given, and every option the
# first page lists as an entry is in --help.
# Usage: check_command_line.sh PROGRAM NAME MAN_PAGE_SOURCE [MORE_PAGES...]
set -euo pipefail
program=$1
name=$2
page=$3
pages=("${@:3}")
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0
fail() { echo "$name: $*" >&2; failed=1; }

help=$("$program" --help)
[[ $help == "Usage: $name "* ]] || fail "--help does not begin with 'Usage: $name': ${help%%$'\n'*}"
[ "$("$program" -h)" == "$help" ] || fail "-h does not print what --help prints"
version=$("$program" --version)
[[ $version == "$name "[0-9]* ]] || fail "--version does not name $name: ${version%%$'\n'*}"

for argument in --no-such-option stray-argument; do
  status=0
  "$program" "$argument" >"$out" 2>"$err" || status=$?
  [ "$status" -eq 2 ] || fail "$argument: exit status $status, not 2"
  [ ! -s "$out" ] || fail "$argument: printed on stdout: $(cat "$out")"
  grep -q -- "^$name: .*$argument" "$err" || fail "$argument: stderr does not say what is wrong: $(cat "$err")"
  grep -q -- "Usage: $name " "$err" || fail "$argument: stderr lacks the usage: $(cat "$err")"
done

options=$(grep -oE '^  (-[a-zA-Z], )?--[a-z0-9-]+' <<<"$help" | grep -oE -- '-{1,2}[a-zA-Z0-9-]+')
[ -n "$options" ] || fail "no options found in --help"
for option in $options; do
  grep -qE -- "^\*$option\*|, \*$option\*" "${pages[@]}" || fail "the man page $page lacks $option"
done
page_options=$(grep -oE '^\*-{1,2}[a-zA-Z0-9-]+\*(, \*-{1,2}[a-zA-Z0-9-]+\*)*' "$page" | grep -oE -- '-{1,2}[a-zA-Z0-9-]+' || true)
for option in $page_options; do
  grep -qE -- "(^|[ (])$option([ ,=)]|$)" <<<"$help" || fail "--help lacks $option, which the man page lists"
done
exit $failed
