#!/usr/bin/env bash
# run_e2e.sh --wm ($1) with each window manager it knows leaves the user's home as it was: the
# window manager must neither read the user's settings nor write their files (openbox would
# empty the log of the session it may be running). Exits 77 (CTest: skipped) when none of them,
# or a tool run_e2e.sh needs, is installed.
set -uo pipefail
run_e2e=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
listing() { (cd "$home" && find . -printf '%p %s %T@\n' | LC_ALL=C sort); }
ran=0 fail=0
for wm in openbox icewm; do
  rm -rf "$home"
  mkdir -p "$home/.cache/openbox" "$home/.config/openbox" "$home/.icewm"
  echo "the log of the user's own session" >"$home/.cache/openbox/openbox.log"
  echo '<openbox_config/>' >"$home/.config/openbox/rc.xml"
  echo 'TaskBarAtTop=1' >"$home/.icewm/preferences"
  before=$(listing)
  HOME=$home "$run_e2e" --wm "$wm" true
  rc=$?
  [[ $rc -eq 77 ]] && continue
  ran=1
  if [[ $rc -ne 0 ]]; then
    echo "FAIL $wm: run_e2e.sh ended with status $rc" >&2
    fail=1
  elif [[ $(listing) != "$before" ]]; then
    echo "FAIL $wm changed the user's home:" >&2
    diff <(echo "$before") <(listing) >&2
    fail=1
  else
    echo "ok   $wm: the user's home is as it was"
  fi
done
[[ $ran -eq 0 ]] && exit 77
exit $fail
