#!/usr/bin/env bash
# The program as a screen reader meets it: on a real X server, with a
# session bus and the desktop's accessibility bus of its own (AT-SPI), a
# client finds every control of the main window by name, sees nothing of
# the image library's view, and presses "Open" through the bus to open a
# photo.
#
#   screen_reader_session.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"
export XDG_CONFIG_HOME=$artifacts/config

bus_pid="" launcher_pid=""
# The buses go after the program and the X server, however the script ends.
end_buses() {
  end_session
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  return 0
}
trap end_buses EXIT

start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }

# A session bus of its own, so nothing of the machine's desktop answers.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus-address" 4>"$work/bus-pid"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
bus_pid=$(head -1 "$work/bus-pid")
export DBUS_SESSION_BUS_ADDRESS
require "a session bus starts" test -n "$DBUS_SESSION_BUS_ADDRESS"

# The accessibility bus on it, as a desktop starts it for a screen reader.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$artifacts/at-spi.log" 2>&1 &
launcher_pid=$!
a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    grep -q 'unix:'
}
require "the accessibility bus starts" until_holds a11y_bus_up

cp "$data/mona.png" "$work/mona.png"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
screenshot "$artifacts/01-first-start.png"

check "a screen reader finds every control by name and opens a photo with \"Open\"" \
  /usr/bin/python3 "$here/screen_reader.py" "$work/mona.png"
screenshot "$artifacts/02-photo-opened-through-the-bus.png"
check "the program still runs" kill -0 "$app"
finish
