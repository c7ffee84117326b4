#!/usr/bin/env bash
# End to end: the built program on a real X server with a window manager.
# Finds the main window, checks that it is maximised, keeps a screenshot,
# presses Escape and expects the program to end with status 0.
set -euo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" "${wm:-}" "${app:-}" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

unset QT_QPA_PLATFORM
"$program" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Corvish Orlena$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not appear"; exit 1; }
sleep 1

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y size ${WIDTH}x${HEIGHT}"
state=$(xprop -id "$window" _NET_WM_STATE)
echo "$state"
import -window root "$artifacts/main-window.png"

case "$state" in
  *_NET_WM_STATE_MAXIMIZED_VERT*_NET_WM_STATE_MAXIMIZED_HORZ*|*_NET_WM_STATE_MAXIMIZED_HORZ*_NET_WM_STATE_MAXIMIZED_VERT*) ;;
  *) echo "the main window is not maximised"; exit 1 ;;
esac
[ "$WIDTH" -ge 1800 ] || { echo "the main window does not fill the screen"; exit 1; }
case "$state" in
  *_NET_WM_STATE_ABOVE*) ;;
  *) echo "the main window does not stay above others"; exit 1 ;;
esac

xdotool windowactivate --sync "$window" key Escape
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "Escape did not end the program"; exit 1; fi
wait "$app"
status=$?
app=""
echo "exit status $status"
[ "$status" -eq 0 ]
echo "1 passed, 0 failed"
