#!/usr/bin/env bash
# The desktop install: the data files validate, cmake --install lays out exactly the expected
# files, and the Debian package holds them and depends on the Qt 6 runtime.
#   install_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  usr/bin/umbrixwin
  usr/bin/umbrixwin-render
  usr/share/applications/umbrixwin.desktop
  usr/share/doc/umbrixwin/changelog.Debian.gz
  usr/share/doc/umbrixwin/copyright
  usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/umbrixwin.png
  usr/share/icons/hicolor/scalable/apps/umbrixwin.svg
  usr/share/lintian/overrides/umbrixwin
  usr/share/man/man1/umbrixwin-render.1.gz
  usr/share/man/man1/umbrixwin.1.gz
  usr/share/metainfo/io.github.umbrixwin.UmbrixWin.metainfo.xml
)
printf '%s\n' "${expected[@]}" | sort >"$work/expected"

echo "== desktop entry"
desktop-file-validate "$src/data/umbrixwin.desktop"
grep -qx 'Categories=Utility;Clock;' "$src/data/umbrixwin.desktop" || fail "categories"

echo "== AppStream metainfo"
appstreamcli validate --no-net --strict "$src/data/io.github.umbrixwin.UmbrixWin.metainfo.xml"

echo "== man pages"
for page in "$src"/data/*.1; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "$page: $warnings"
done

echo "== cmake --install with DESTDIR"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . -type f -printf '%P\n' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "installed files differ from the list"
"$work/root/usr/bin/umbrixwin-render" --version | grep -q '^umbrixwin-render 1.0$' || fail "installed umbrixwin-render does not run"

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/umbrixwin_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" || fail "package contents differ from the list"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done
[[ $(dpkg-deb -f "$deb" Package) == umbrixwin && $(dpkg-deb -f "$deb" Version) == 1.0-1 ]] || fail "name or version"
echo "OK"
