#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# verimo --ports without a display: a simulated brick published as COM5 in a
# ports folder of the test's own is listed as a COM link to its pseudo-terminal
# that may be opened; links to each kind of target Connect refuses are listed
# with Connect's reason, and a link named in capitals with its rename.
# Usage: check_ports.sh VERIMO VERIMO_SIM
set -euo pipefail
verimo=$1
sim=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
sim_pid=
finish() {
  [ -z "$sim_pid" ] || { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  rm -rf "$XDG_CONFIG_HOME"
}
trap finish EXIT

"$sim" --port COM5 >/dev/null &
sim_pid=$!
link=$XDG_CONFIG_HOME/verimo/ports/com5
for _ in $(seq 100); do
  [ -c "$link" ] && break
  sleep 0.1
done
[ -c "$link" ] || { echo "the simulated brick did not publish COM5" >&2; exit 1; }
pty=$(readlink "$link")

ports=$XDG_CONFIG_HOME/verimo/ports
plain=$XDG_CONFIG_HOME/plain-file
: >"$plain"
refused="present, but Connect refuses it: Not a serial device"
# COM name, target, what the listing says of it.
rows=(
  "5|$pty|present, you may open it"
  "6|/dev/null|$refused"
  "7|$plain|$refused"
  "8|$XDG_CONFIG_HOME|$refused"
  "9|/dev/ptmx|$refused"
  "10|/dev/tty|$refused"
  "11|/nowhere/at/all|missing"
)
for row in "${rows[@]:1}"; do
  IFS='|' read -r n target _ <<<"$row"
  ln -s "$target" "$ports/com$n"
done
ln -s "$pty" "$ports/COM12"

listing=$("$verimo" --ports)
echo "$listing"
failed=0
for row in "${rows[@]}"; do
  IFS='|' read -r n target state <<<"$row"
  grep -qF "$(printf '  %-7s%-24s  %s' "COM$n" "-> $target" "$state")" <<<"$listing" ||
    { echo "verimo --ports does not list COM$n -> $target as: $state" >&2; failed=1; }
done
grep -qF "rename it: mv $ports/COM12 $ports/com12" <<<"$listing" ||
  { echo "verimo --ports does not tell the rename of COM12" >&2; failed=1; }
exit $failed
