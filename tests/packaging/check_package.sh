#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from an existing build tree into a temporary
# folder, unpacks it with dpkg -x and checks what it carries: every installed
# file, the control fields, the programs' versions, the installed guides and
# the man page's pointer to them, the icon sizes, the desktop entry and the
# AppStream record under their validators.
# Usage: check_package.sh CPACK CPACK_CONFIG VERSION FILE...   (FILEs relative to /usr)
set -euo pipefail
cpack=$1
config=$2
version=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$work/out/verimo_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out" >&2; echo "FAIL: no package named $(basename "$deb")" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = verimo ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ -n "$(field Section)" ] || fail "no Section"
[[ "$(field Maintainer)" == *@* ]] || fail "Maintainer is '$(field Maintainer)'"
[[ "$(field Description)" == *$'\n'* ]] || fail "the Description has no long text"
[[ "$(field Depends)" == *libqt6widgets6* ]] || fail "Depends lacks the Qt library: $(field Depends)"
[[ "$(field Recommends)" == *fonts-liberation2* ]] || fail "Recommends lacks the window's font: $(field Recommends)"

root="$work/root"
dpkg -x "$deb" "$root"
for file in "$@"; do
  [ -f "$root/usr/$file" ] || fail "the package lacks /usr/$file"
done

for program in verimo verimo-sim verimo-sim-view; do
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) || fail "$program --version ended with an error"
  [ "${answer%%$'\n'*}" = "$program $version" ] || fail "$program --version printed '$answer'"
  [[ $answer == *GPL-3.0-or-later* ]] || fail "$program --version names no licence: '$answer'"
done
grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/verimo/copyright" || fail "the copyright file names no GPL-3.0-or-later"
# The guides the man page points to are there, and it points to them.
docs=$root/usr/share/doc/verimo
grep -q '^# A real brick' "$docs/real-brick.md" || fail "real-brick.md is not the guide to a real brick"
grep -q 'docs/real-brick.md' "$docs/README.md" || fail "the installed README does not point to the guide"
# scdoc puts a zero-width \& after each full stop.
zcat "$root/usr/share/man/man1/verimo.1.gz" | sed 's/\\&//g' | grep -qF '/usr/share/doc/verimo/real-brick.md' ||
  fail "man verimo does not point to /usr/share/doc/verimo/real-brick.md"

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
grep -q '<project_license>GPL-3.0-or-later</project_license>' "${metainfo[@]}" || fail "the AppStream record has no project_license"
for program in verimo verimo-sim verimo-sim-view; do
  grep -q "<binary>$program</binary>" "${metainfo[@]}" || fail "the AppStream record does not provide $program"
done

for size in 48 128; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.verimo.verimo.png"
  [ -f "$png" ] || continue
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dimensions" = "${size}x${size}" ] || fail "the ${size} px icon is $dimensions"
done

for page in "$root"/usr/share/man/man1/*.1.gz; do
  zcat "$page" | grep -q '^\.SH NAME' || fail "$(basename "$page") has no NAME section"
done

desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): $# files, versions, icons, man pages, desktop entry and AppStream record checked"
