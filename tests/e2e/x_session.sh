# shellcheck shell=bash disable=SC2034  # client_* are set for the caller
# Sourced by the scripts that start the program on a real X server: a private
# Xvfb with openbox, and helpers to find windows and take screenshots.
# After start_x_session, DISPLAY points at the server; stop_x_session (or
# end_session, the callers' EXIT trap) ends both.

start_x_session() {
  local scratch=$1
  mkdir -p "$scratch"
  # Now and then, right after another session on this machine, openbox finds
  # no display behind the number the new server gave; a fresh server on a
  # fresh number does not fail that way twice.
  for _ in 1 2 3; do
    start_x_server_and_openbox "$scratch" && return 0
    stop_x_session
    sleep 1
  done
  echo "openbox did not start; it said:"
  cat "$scratch/openbox.log"
  return 1
}

start_x_server_and_openbox() {
  local scratch=$1
  # The server picks a free display itself, so parallel runs do not collide.
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  # A whole line, not the first digit of a number still being written.
  for _ in $(seq 100); do [ "$(wc -l <"$scratch/display")" -ge 1 ] && break; sleep 0.1; done
  [ "$(wc -l <"$scratch/display")" -ge 1 ] || { echo "Xvfb did not start" >"$scratch/openbox.log"; return 1; }
  DISPLAY=:$(head -1 "$scratch/display")
  export DISPLAY
  unset QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  openbox >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  # Slow on a loaded machine: once it took more than ten seconds.
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# The EXIT trap of the scripts that source this: ends the program they
# started (its pid in $app, when set) and the session.
end_session() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  stop_x_session
}

stop_x_session() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null
    # Until the server is gone: one still shutting down removes its socket
    # file, which by then may be the next session's server's, on the same
    # display number, and that one can no longer be reached.
    for _ in $(seq 100); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  wm_pid="" xvfb_pid=""
  return 0
}

# Prints the id of the first visible window whose title matches the
# extended regular expression, waiting up to $2 seconds (default 10).
wait_for_window() {
  local pattern=$1 seconds=${2:-10} id=""
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until no visible window's title matches.
wait_for_no_window() {
  local pattern=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Sets client_x, client_y, client_w, client_h: a window's client area on screen.
client_area() {
  local info
  info=$(xwininfo -id "$1")
  client_x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  client_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  client_w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
  client_h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

screenshot() {
  import -window root "$1" 2>/dev/null
}
