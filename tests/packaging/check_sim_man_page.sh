#!/usr/bin/env bash
# Every option verimo-sim --help lists has its entry in the man page source.
# Usage: check_sim_man_page.sh VERIMO_SIM MAN_PAGE_SOURCE
set -euo pipefail
program=$1
page=$2

options=$("$program" --help | grep -oE '^  --[a-z0-9-]+' | tr -d ' ')
[ -n "$options" ] || { echo "no options found in $program --help" >&2; exit 1; }
missing=0
for option in $options; do
  if ! grep -qE "^\*$option\*|, \*$option\*" "$page"; then
    echo "the man page $page lacks $option" >&2
    missing=1
  fi
done
exit $missing
