#!/usr/bin/env bash
# run_e2e.sh ($1) --wm openbox with an openbox that is slow to start, as on a loaded machine:
# strace holds back its look for its own rc.xml by 2 s, when it already answers wmctrl. Events
# it reads in that time wait unhandled until another event reaches it, so a clock mapped then
# would stay unmapped. The test cases (the other arguments) must still find their windows.
# Exits 77 (CTest: skipped) without openbox or strace, where strace may not trace, or when
# run_e2e.sh skips.
set -uo pipefail
run_e2e=$1
shift
for tool in openbox strace; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wm slow start: $tool is not installed; skipped" >&2
    exit 77
  fi
done
if ! strace -o /dev/null true 2>/dev/null; then
  echo "wm slow start: strace may not trace here; skipped" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# run_e2e.sh starts the openbox it finds first on PATH; this one is the real one under strace,
# which -I 1 lets run_e2e.sh end with a signal.
# Openbox looks for $XDG_CONFIG_HOME/openbox/rc.xml after it has named itself on the root window.
printf '#!/usr/bin/env bash\nexec strace -I 1 -o /dev/null -P "$XDG_CONFIG_HOME/openbox/rc.xml" -e inject=%%file:delay_enter=2000000 %q "$@"\n' \
  "$(command -v openbox)" >"$work/openbox"
chmod 755 "$work/openbox"
PATH=$work:$PATH "$run_e2e" --wm openbox "$@"
