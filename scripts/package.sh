#!/usr/bin/env bash
# Checks what an installation holds and makes the Debian package, from the Release build in build/
# (scripts/build.sh or scripts/test.sh makes it): the desktop entry and the AppStream metadata are
# validated, an install into a staging folder must hold exactly desktop/installed-files.txt, and
# the package that cpack makes into build/package/ must pass lintian without an error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
id=io.github.quarnel.Quarnel
bash "$root/scripts/deps.sh"
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "No configured build in build/: run scripts/build.sh first." >&2
  exit 1
fi

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
echo "Installed files (relative to the prefix) against desktop/installed-files.txt:"
diff -u "$root/desktop/installed-files.txt" \
  <(cd "$stage/usr" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
desktop-file-validate "$stage/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb="$(ls "$build"/package/*.deb)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# Dependencies come from the shared libraries the program links.
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6
lintian --fail-on error --display-info "$deb"
echo "Package: $deb"
