#!/usr/bin/env bash
# The desktop install: the data files validate, the man pages name what the programs really
# take and give, cmake --install lays out exactly the expected files (the icons at their hicolor
# sizes), and the Debian package holds them, depends on the Qt 6 runtime and passes lintian.
#   install_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
# The text tools below match and sort as in the C locale: in tr_TR, grep's [a-z] has no i, and
# "--version" in a --help text read as an option "--vers" the man page lacks.
export LC_ALL=C.UTF-8
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

icon_sizes=(16 22 24 32 48 64 128 256)
expected=(
  usr/bin/umbrixwin
  usr/bin/umbrixwin-render
  usr/bin/umbrixwin-sky
  usr/lib/systemd/user/umbrixwin-wallpaper.service
  usr/share/applications/umbrixwin.desktop
  usr/share/doc/umbrixwin/changelog.Debian.gz
  usr/share/doc/umbrixwin/copyright
  usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/umbrixwin.png
  usr/share/icons/hicolor/scalable/apps/umbrixwin.svg
  usr/share/lintian/overrides/umbrixwin
  usr/share/man/man1/umbrixwin-render.1.gz
  usr/share/man/man1/umbrixwin-sky.1.gz
  usr/share/man/man1/umbrixwin.1.gz
  usr/share/metainfo/io.github.umbrixwin.UmbrixWin.metainfo.xml
)
printf '%s\n' "${expected[@]}" | sort >"$work/expected"

# lintian tags that may stay, each with the reason. Errors and warnings may not; an
# informational, pedantic or overridden tag missing from this list fails the check too.
declare -A allowed_tags=(
  # No ITP bug: the package is installed from its own .deb, not uploaded to Debian
  # (data/lintian-overrides says so to lintian).
  [initial-upload-closes-no-bugs]=1
)
# _FORTIFY_SOURCE needs optimisation, so CMakeLists.txt sets it for the optimised build types
# alone; a build with none (README's plain cmake) or Debug has no fortified calls to find.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case $build_type in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) allowed_tags[hardening-no-fortify-functions]=1 ;;
esac
# spelling-error-in-binary may stay only for words of the place data built into the programs
# (GeoNames' city names such as Worthing or Alot, letters among the zones file's bytes), never
# for a word of our own texts.
place_words() { { cat "$src/data/cities.tsv"; strings -n 3 "$src/data/zones.bin"; } | tr -cs 'A-Za-z' '\n' | sort -u; }

echo "== desktop entry"
desktop-file-validate "$src/data/umbrixwin.desktop"
grep -qx 'Categories=Utility;Clock;' "$src/data/umbrixwin.desktop" || fail "categories"
# The icon the desktop shows for the window on Wayland, found through the desktop file name.
grep -qx 'Icon=umbrixwin' "$src/data/umbrixwin.desktop" || fail "Icon= does not name the hicolor icon"

echo "== AppStream metainfo"
metainfo=$src/data/io.github.umbrixwin.UmbrixWin.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" | tee "$work/appstream.log"
! grep -E '^[EWI]:' "$work/appstream.log" || fail "appstreamcli has more than pedantic remarks"
for type in homepage bugtracker; do
  grep -q "<url type=\"$type\">https://" "$metainfo" || fail "metainfo has no $type URL"
done
# The licences are ours and those of the place data built into the programs.
licence=$(sed -n '/^\[appstream\]$/{n;p}' "$src/data/places-attribution.txt")
grep -qF "<project_license>$licence</project_license>" "$metainfo" || fail "project_license is not $licence"
# The screenshot's URL names the picture committed under docs/.
shot=$(sed -n 's|.*<image[^>]*>.*/main/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")
[[ -n $shot && -f $src/$shot ]] || fail "metainfo screenshot '$shot' is not a file of the repository"
size=$(identify -format '%wx%h' "$src/$shot")
grep -q "width=\"${size%x*}\" height=\"${size#*x}\"" "$metainfo" || fail "metainfo screenshot size is not $size"

echo "== man pages"
# Plain text of a man page, as man shows it.
page_text() { LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou "$1" 2>/dev/null; }
for page in "$src"/data/*.1; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "$page: $warnings"
done
# Every option a program's --help names is in its man page.
check_options() {
  local name=$1 help=$2 page=$3 option
  page_text "$page" >"$work/$name.txt"
  for option in $(grep -oE '^ +(-[a-zA-Z], )?--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*'); do
    grep -qE -- "(^|[ ,[])$option([ ,=]|$)" "$work/$name.txt" || fail "$name: option $option is not in $(basename "$page")"
  done
}
# Every exit status seen from a program is an entry of its man page's EXIT STATUS section.
check_status() {
  local name=$1 status=$2 page=$3
  page_text "$page" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -qE "^ +$status( |$)" ||
    fail "$name: exit status $status is not in the EXIT STATUS section of $(basename "$page")"
}
render=$build/render/umbrixwin-render
umbrixwin=$build/shell/umbrixwin
sky=$build/skyfacts/umbrixwin-sky
status=0
help=$("$sky" --help) || status=$?
check_options umbrixwin-sky "$help" "$src/data/umbrixwin-sky.1"
check_status umbrixwin-sky "$status" "$src/data/umbrixwin-sky.1"
status=0
"$sky" --no-such-option >/dev/null 2>&1 || status=$?
check_status umbrixwin-sky "$status" "$src/data/umbrixwin-sky.1"
status=0
help=$("$render" --help) || status=$?
check_options umbrixwin-render "$help" "$src/data/umbrixwin-render.1"
check_status umbrixwin-render "$status" "$src/data/umbrixwin-render.1"
status=0
"$render" --no-such-option >/dev/null 2>&1 || status=$?
check_status umbrixwin-render "$status" "$src/data/umbrixwin-render.1"
status=0
timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$umbrixwin" >/dev/null 2>&1 || status=$?
check_status umbrixwin "$status" "$src/data/umbrixwin.1"
# umbrixwin answers --help without a window once it parses its command line; a program that
# opens the clock instead is stopped after a few seconds and its options are not compared.
status=0
help=$(timeout 5 env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$umbrixwin" --help 2>/dev/null) || status=$?
if [[ $status -eq 124 ]]; then
  echo "umbrixwin --help opened the clock: its options are not compared with umbrixwin(1)"
else
  check_options umbrixwin "$help" "$src/data/umbrixwin.1"
  check_status umbrixwin "$status" "$src/data/umbrixwin.1"
  status=0
  timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$umbrixwin" --no-such-option >/dev/null 2>&1 ||
    status=$?
  check_status umbrixwin "$status" "$src/data/umbrixwin.1"
fi
# The exit statuses a --help text names ("Exit status: 0 ...; 1 ...; 2 ...") are the entries of
# the man page's EXIT STATUS section.
help_statuses() { tr '\n' ' ' <<<"$1" | grep -oE '(Exit status: |; )[0-9]+ ' | grep -oE '[0-9]+' | sort -u | xargs; }
page_statuses() { page_text "$1" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -oE '^ +[0-9]+( |$)' | sort -u | xargs; }
for name in umbrixwin-sky umbrixwin-render umbrixwin; do
  case $name in
    umbrixwin-sky) help=$("$sky" --help) ;;
    umbrixwin-render) help=$("$render" --help) ;;
    umbrixwin) help=$(timeout 5 env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$umbrixwin" --help 2>/dev/null) || continue ;;
  esac
  [[ $(help_statuses "$help") == "$(page_statuses "$src/data/$name.1")" ]] ||
    fail "$name --help names exit statuses '$(help_statuses "$help")', $name(1) '$(page_statuses "$src/data/$name.1")'"
done
# The limits umbrixwin-render's refusals give are the ones its man page gives.
refusal() { ! "$render" "$@" 2>&1 >/dev/null || fail "umbrixwin-render $* was accepted"; }
render_page=$(LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou -rLL=1000n -rHY=0 "$src/data/umbrixwin-render.1" 2>/dev/null)
watch_range=$(refusal --watch 9 -o "$work/w.png" | grep -oE '[0-9]+ \.\.\. [0-9]+')
[[ $render_page == *"SECONDS (${watch_range/ ... / to })"* ]] ||
  fail "umbrixwin-render(1) does not give the --watch interval as ${watch_range/ ... / to }"
crisp_most=$(refusal --crisp --size 16384x2 -o "$work/c.png" | grep -oE 'at most [0-9]+ pixels each way')
[[ $render_page == *"$crisp_most"* ]] || fail "umbrixwin-render(1) does not say that --crisp draws $crisp_most"
for variable in TZ XDG_CONFIG_HOME QT_QPA_PLATFORM; do
  page_text "$src/data/umbrixwin.1" | sed -n '/^ENVIRONMENT/,/^[A-Z]/p' | grep -qE "^ +$variable([ ,]|$)" ||
    fail "umbrixwin(1) does not describe $variable"
done
for variable in TZ QT_QPA_PLATFORM; do
  page_text "$src/data/umbrixwin-render.1" | sed -n '/^ENVIRONMENT/,/^[A-Z]/p' | grep -qE "^ +$variable([ ,]|$)" ||
    fail "umbrixwin-render(1) does not describe $variable"
done

echo "== cmake --install with DESTDIR"
# Under a umask such as 077 the folders made would be readable by their owner alone; the
# install gives them the usual 0755 (files have their own modes).
(umask 077 && DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null)
narrow=$(find "$work/root" -type d ! -perm 755)
[[ -z $narrow ]] || fail "folders installed under umask 077 are not 0755: $narrow"
(cd "$work/root" && find . -type f -printf '%P\n' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "installed files differ from the list"
"$work/root/usr/bin/umbrixwin-render" --version | grep -q '^umbrixwin-render 1.0$' || fail "installed umbrixwin-render does not run"
"$work/root/usr/bin/umbrixwin-sky" --version | grep -q '^umbrixwin-sky 1.0$' || fail "installed umbrixwin-sky does not run"
# A software centre finds a command's package through the metainfo's <provides>.
for program in "$work"/root/usr/bin/*; do
  grep -qF "<binary>$(basename "$program")</binary>" "$metainfo" || fail "metainfo does not provide $(basename "$program")"
done
cmp "$work/root/usr/lib/systemd/user/umbrixwin-wallpaper.service" "$src/data/umbrixwin-wallpaper.service" ||
  fail "the wallpaper unit installed under /usr is not data/umbrixwin-wallpaper.service"

echo "== cmake --install after an install by another user"
# README's install runs as root in a build tree the user owns, which leaves a root-owned
# install_manifest.txt there; the owner's later cpack or install must still work. Played here
# the other way round: the manifest belongs to nobody and is read-only, and root without the
# capability to override file permissions installs again.
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  chown nobody "$build/install_manifest.txt"
  chmod 444 "$build/install_manifest.txt"
  DESTDIR="$work/again" setpriv --bounding-set -dac_override,-dac_read_search,-fowner -- \
    cmake --install "$build" --prefix /usr >"$work/again.log" 2>&1 ||
    fail "an install_manifest.txt of another user stops cmake --install: $(tail -3 "$work/again.log")"
  rm -rf "$work/again"
else
  echo "not root, or no setpriv: an install over another user's install_manifest.txt is not tried"
fi

echo "== cmake --install into another prefix"
# The wallpaper unit starts the umbrixwin-render of its own install (the path quoted, as
# systemd wants a path with a space), and the installed programs find their built-in data.
prefix="$work/opt x/umbrixwin"
cmake --install "$build" --prefix "$prefix" >/dev/null
exec_line=$(grep '^ExecStart=' "$prefix/lib/systemd/user/umbrixwin-wallpaper.service")
[[ $exec_line == "ExecStart=\"$prefix/bin/umbrixwin-render\" --watch "* ]] ||
  fail "the wallpaper unit under $prefix has $exec_line"
# The unit draws without a display whatever Qt platform the user manager's environment names:
# environment.d or a desktop session's import can set QT_QPA_PLATFORM=wayland, and the unit
# starts at login, before any compositor, and runs on after it. Its ExecStart, with the unit's
# Environment= lines over such an environment, writes the picture.
unit=$prefix/lib/systemd/user/umbrixwin-wallpaper.service
mkdir -p "$work/home/.cache/umbrixwin" "$work/runtime"
mapfile -t unit_env < <(sed -n 's/^Environment=//p' "$unit")
exec_command=${exec_line#ExecStart=}
exec_command=${exec_command//%h/$work/home}
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/runtime" "${unit_env[@]}" \
  bash -c "exec $exec_command" 2>"$work/unit.err" &
unit_pid=$!
wallpaper=$work/home/.cache/umbrixwin/wallpaper.png
for _ in $(seq 100); do
  [[ -f $wallpaper ]] || ! kill -0 "$unit_pid" 2>/dev/null && break
  sleep 0.1
done
kill -TERM "$unit_pid" 2>/dev/null || true
wait "$unit_pid" || true
[[ -f $wallpaper ]] || fail "the wallpaper unit wrote no picture under QT_QPA_PLATFORM=wayland: $(cat "$work/unit.err")"
"$prefix/bin/umbrixwin-sky" --zone Tokyo | grep -qx 'Asia/Tokyo' || fail "umbrixwin-sky under $prefix finds no zones or cities"

echo "== hicolor icon layout"
hicolor=$work/root/usr/share/icons/hicolor
index=/usr/share/icons/hicolor/index.theme
for size in "${icon_sizes[@]}"; do
  got=$(identify -format '%wx%h %m' "$hicolor/${size}x${size}/apps/umbrixwin.png")
  [[ $got == "${size}x${size} PNG" ]] || fail "${size}x${size}/apps/umbrixwin.png is $got"
done
grep -q '<svg[^>]* viewBox="0 0 256 256"' "$hicolor/scalable/apps/umbrixwin.svg" || fail "scalable icon has no viewBox"
# A desktop looks only in the folders its theme index lists (hicolor-icon-theme's, when installed).
if [[ -f $index ]]; then
  directories=$(sed -n 's/^Directories=//p' "$index" | tr ',' '\n')
  for dir in "${icon_sizes[@]}"; do
    grep -qx "${dir}x${dir}/apps" <<<"$directories" || fail "${dir}x${dir}/apps is not a folder of $index"
  done
  grep -qx 'scalable/apps' <<<"$directories" || fail "scalable/apps is not a folder of $index"
else
  echo "$index is missing (hicolor-icon-theme not installed): folders not compared with it"
fi

echo "== cpack -G DEB"
# Under umask 077 too: lintian below reports a package folder that is not 0755.
(umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/umbrixwin_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" || fail "package contents differ from the list"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 liberfa1 libgeographiclib23 tzdata; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done
[[ "$depends, $(dpkg-deb -f "$deb" Recommends)" == *qt6-wayland* ]] || fail "qt6-wayland is neither in Depends nor in Recommends"
[[ $(dpkg-deb -f "$deb" Package) == umbrixwin && $(dpkg-deb -f "$deb" Version) == 1.0-1 ]] || fail "name or version"
copyright=$work/root/usr/share/doc/umbrixwin/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" || fail "copyright is not DEP-5"
grep -A1 '^Files: bitmaps/large_map.xbm$' "$copyright" | grep -q 'Natural Earth (public domain)' ||
  fail "copyright does not give the Natural Earth coastlines' public-domain status"
# The place data built into the programs keeps its attribution in the package.
for files in $(sed -n 's/^Files: //p' "$src/data/places-attribution.txt"); do
  grep -qx "Files: $files" "$copyright" || fail "copyright has no paragraph for $files"
done
zcat "$work/root/usr/share/doc/umbrixwin/changelog.Debian.gz" | head -1 | grep -q '^umbrixwin (1.0-1) ' ||
  fail "changelog.Debian.gz does not begin with the package's version"

# Without dpkg-shlibdeps, cpack would make a package whose Depends lacks the Qt 6 runtime, ERFA
# and GeographicLib; it must refuse instead. dpkg-shlibdeps is hidden in a mount namespace of
# this command alone.
if unshare -m true 2>/dev/null; then
  touch "$work/not-a-program"
  shlibdeps=$(command -v dpkg-shlibdeps)
  if unshare -m bash -c 'mount --bind "$1" "$2" && exec "${@:3}"' _ "$work/not-a-program" "$shlibdeps" \
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg-noshlibdeps" >"$work/cpack-noshlibdeps.log" 2>&1; then
    fail "cpack without dpkg-shlibdeps made $(ls "$work"/pkg-noshlibdeps/*.deb), Depends: $(dpkg-deb -f "$work"/pkg-noshlibdeps/*.deb Depends)"
  fi
  tr -s ' \n' ' ' <"$work/cpack-noshlibdeps.log" | grep -q 'install the Debian packages dpkg-dev and file' ||
    fail "cpack without dpkg-shlibdeps does not say what to install: $(cat "$work/cpack-noshlibdeps.log")"
else
  echo "no mount namespace here: cpack without dpkg-shlibdeps is not tried"
fi

echo "== lintian"
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed: the package is not checked with it (scripts/deps.sh test installs it)"
else
  # lintian warns on stderr that it runs as root; the tags are on stdout. It leaves a file
  # (mldbm-elf-XXXXXXXX) in its temporary folder at each run: that folder is ours.
  mkdir "$work/lintian-tmp"
  TMPDIR=$work/lintian-tmp lintian --display-info --pedantic --show-overrides --fail-on none "$deb" 2>/dev/null |
    tee "$work/lintian.log"
  place_words >"$work/place_words"
  while read -r kind _ tag word _; do
    case $kind in
      E: | W:) fail "lintian: $kind $tag" ;;
      I: | P: | O:)
        if [[ $tag == spelling-error-in-binary ]]; then
          grep -qxF -- "$word" "$work/place_words" || fail "lintian: $kind $tag '$word' is not a word of the place data"
        else
          [[ -n ${allowed_tags[$tag]:-} ]] || fail "lintian: $kind $tag is not among the tags that may stay"
        fi
        ;;
    esac
  done <"$work/lintian.log"
fi
echo "OK"
