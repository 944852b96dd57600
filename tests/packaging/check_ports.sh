#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# verimo --ports without a display: a simulated brick published as COM5 in a
# ports folder of the test's own is listed as a COM link to its pseudo-terminal.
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

listing=$("$verimo" --ports)
echo "$listing"
grep -qE "^  COM5 +-> $pty +present, you may open it$" <<<"$listing" ||
  { echo "verimo --ports does not list COM5 -> $pty as present" >&2; exit 1; }
