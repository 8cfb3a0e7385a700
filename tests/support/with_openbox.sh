#!/usr/bin/env bash
# Runs a command on a virtual X display of its own with a real window manager (openbox), as a
# desktop shows it: window frames, focus, menus, right clicks. Usage: with_openbox.sh COMMAND...
# The display is 1600x1000x24 and listens on no TCP port; the command's exit status is the
# script's. The display and the window manager end with the command, also when the script is
# interrupted or killed by a timeout (SIGTERM).
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: with_openbox.sh COMMAND..." >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rx42-desktop.XXXXXX") || exit 1
xvfb_pid=
wm_pid=
command_pid=

finish() {
  for pid in $command_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
  done
  for pid in $command_pid $wm_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
  echo "with_openbox.sh: $1" >&2
  if [ -s "$2" ]; then
    sed 's/^/    /' "$2" >&2
  fi
  exit 1
}

# Xvfb chooses a free display number itself and writes it once it accepts connections, so
# displays started at the same time by other tests or users cannot collide.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 600); do
  if grep -q '^[0-9]' "$work/display" 2>/dev/null; then
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start" "$work/xvfb.log"
  sleep 0.05
done
grep -q '^[0-9]' "$work/display" 2>/dev/null || fail "Xvfb did not start" "$work/xvfb.log"
export DISPLAY=":$(head -n 1 "$work/display")"

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has claimed the root window.
for _ in $(seq 1 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended at start on $DISPLAY" "$work/openbox.log"
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || fail "openbox did not start on $DISPLAY" "$work/openbox.log"

"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit "$status"
