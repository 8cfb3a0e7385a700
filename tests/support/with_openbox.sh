#!/usr/bin/env bash
# Runs a command on a virtual X display of its own with a real window manager (openbox), as a
# desktop shows it: window frames, focus, menus, right clicks. Usage: with_openbox.sh COMMAND...
# The display is 1600x1000; the command's exit status is the script's.
set -uo pipefail

if [ -z "${RX42_DESKTOP_DISPLAY:-}" ]; then
  # A display of its own, with no TCP listener.
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" env RX42_DESKTOP_DISPLAY=1 "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it has claimed the root window.
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "with_openbox.sh: openbox did not start" >&2
  kill "$wm" 2>/dev/null
  exit 1
fi

"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
