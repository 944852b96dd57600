#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file we wrote says its licence in its first lines, so that a
# file copied out of the tree still carries it. Usage: check_licence_lines.sh SOURCE_DIR
set -euo pipefail
cd "$1"
missing=$(find app brick sim harness tests bench packaging scripts tools .ci cmake CMakeLists.txt \
    -path tests/fuzz/corpus -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name CMakeLists.txt -o -name '*.sh' -o -name '*.py' \
       -o -path 'scripts/*' -o -path '.ci/*' -o -name on_xvfb \) -print 2>/dev/null \
  | while read -r file; do head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"; done)
if [ -n "$missing" ]; then
  echo "no SPDX licence line in the first three lines of:"
  echo "$missing"
  exit 1
fi
echo "every source file carries its licence line"
