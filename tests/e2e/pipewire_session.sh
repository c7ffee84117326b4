#!/usr/bin/env bash
# End to end: the camera window with a PipeWire of the test's own. A test
# camera published into PipeWire (a still portrait at 1280 x 720, 30 a
# second) is listed and shown; with "Face Orlena" and "Share as a camera"
# on, another process finds a "Corvish Orlena" camera by its description
# and reads it at the source's size and rate, and its pictures are the
# smoothing of the source's; after Close the node is gone.
#
#   pipewire_session.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"
fx=$(dirname "$program")/orlena-fx

bus_pid="" pipewire_pid="" wireplumber_pid="" camera_pid=""
# The services go after the program and the X server, however the script ends.
end_services() {
  end_session
  for pid in "$camera_pid" "$wireplumber_pid" "$pipewire_pid" "$bus_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  return 0
}
trap end_services EXIT

# The X session's runtime folder is private to this run: PipeWire's socket
# goes there, so nothing of the machine's own PipeWire answers.
start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }
# shellcheck source-path=SCRIPTDIR source=controls.sh
source "$here/controls.sh"
require "the control places are known" load_places "$probe"
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus-address" 4>"$work/bus-pid"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
bus_pid=$(head -1 "$work/bus-pid")
export DBUS_SESSION_BUS_ADDRESS
require "a session bus starts" test -n "$DBUS_SESSION_BUS_ADDRESS"

pipewire >"$artifacts/pipewire.log" 2>&1 &
pipewire_pid=$!
until_holds_long() {
  for _ in $(seq 200); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  "$@"
}
pipewire_answers() { pw-cli info 0 >/dev/null; }
require "PipeWire starts" until_holds_long pipewire_answers
wireplumber >"$artifacts/wireplumber.log" 2>&1 &
wireplumber_pid=$!

# The nodes as pw-dump lists them: "name<TAB>description<TAB>media.class<TAB>media.role".
nodes() {
  pw-dump 2>/dev/null | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    if o.get("type") == "PipeWire:Interface:Node":
        p = o.get("info", {}).get("props", {})
        print("\t".join(str(p.get(k, "")) for k in ("node.name", "node.description", "media.class", "media.role")))'
}
# The node.name of the camera described as $1.
camera_named() { nodes | awk -F'\t' -v d="$1" '$2 == d && $3 == "Video/Source" && $4 == "Camera" { print $1; exit }'; }
has_camera() { test -n "$(camera_named "$1")"; }
pw_linked() { pw-link -l 2>/dev/null | grep -q "$1"; }
no_camera() { test -z "$(camera_named "$1")"; }

# The test camera: a still portrait, so that any of its pictures can be
# compared with any the program shares. Without the allocation query
# dropped, pipewiresink's buffers reach videoconvert and break it.
convert "$data/mona.png" -resize 1280x720 -background grey50 -gravity center -extent 1280x720 "$work/portrait.png"
gst-launch-1.0 -q filesrc location="$work/portrait.png" ! pngdec ! imagefreeze is-live=true ! videoconvert ! \
  video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1 ! identity drop-allocation=true ! \
  pipewiresink mode=provide \
  'stream-properties="props,media.class=Video/Source,media.role=Camera,node.name=orlena-test-camera,node.description=\"Test Camera\""' \
  >"$artifacts/test-camera.log" 2>&1 &
camera_pid=$!
require "the test camera is offered by PipeWire" until_holds_long has_camera "Test Camera"

# Reads $2 pictures of the camera named $1 into $work/$3-NN.png, noting the
# negotiated caps in $work/$3.caps and the seconds it took in $work/$3.time.
read_camera() {
  local name=$1 count=$2 stem=$3 start end
  rm -f "$work/$stem"-*.png
  start=$(date +%s.%N)
  timeout 30 gst-launch-1.0 -v pipewiresrc target-object="$name" num-buffers="$count" ! videoconvert ! \
    video/x-raw,format=RGB ! pngenc ! multifilesink location="$work/$stem-%02d.png" >"$work/$stem.log" 2>&1
  local status=$?
  end=$(date +%s.%N)
  grep -o 'caps = video/x-raw, format=(string)[A-Z0-9]*, width=(int)[0-9]*, height=(int)[0-9]*[^"]*framerate=(fraction)[0-9/]*' \
    "$work/$stem.log" | head -1 >"$work/$stem.caps"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >"$work/$stem.time"
  return $status
}
require "another process reads the test camera" read_camera orlena-test-camera 3 source
cp "$work/source-02.png" "$work/source.png"

home=$work/home
mkdir -p "$home" "$work/config"
HOME=$home XDG_CONFIG_HOME=$work/config "$program" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
require "the camera window opens" test -n "$camera"

# The test camera is the only one: listed, it is the one shown.
read -r area_x area_y area_w area_h <<<"${place[camera/Camera picture]:-0 0 0 0}"
picture_shows() {
  client_area "$camera"
  screenshot "$artifacts/camera.png"
  local spread
  spread=$(convert "$artifacts/camera.png" -crop "$((client_w / 2))x$((client_h / 2))+$((client_x + client_w / 4))+$((client_y + client_h / 4))" \
    +repage -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'
}
check "the camera window lists and shows the PipeWire camera" until_holds picture_shows
check "the window reads the test camera through PipeWire" until_holds pw_linked orlena-test-camera

# A second camera offered while the window is open comes into the list,
# after the first; chosen there, it is the one read, the first no more.
gst-launch-1.0 -q videotestsrc is-live=true pattern=ball ! \
  video/x-raw,format=YUY2,width=640,height=480,framerate=30/1 ! identity drop-allocation=true ! \
  pipewiresink mode=provide \
  'stream-properties="props,media.class=Video/Source,media.role=Camera,node.name=orlena-second-camera,node.description=\"Second Camera\""' \
  >"$artifacts/second-camera.log" 2>&1 &
second_pid=$!
require "a second camera is offered by PipeWire" until_holds_long has_camera "Second Camera"
choose_camera() {
  local down=$1 x y w h
  client_area "$camera"
  read -r x y w h <<<"${place[camera/Camera: list]}"
  xdotool mousemove $((client_x + x + w - 6)) $((client_y + y + h / 2)) click 1
  sleep 0.5  # the list's drop-down opening, not a wait for the program
  xdotool key Home
  for _ in $(seq "$down"); do xdotool key Down; done
  xdotool key Return
}
# Picks item $1 until the window reads camera $2 and not $3 (the list may
# not hold it yet at the first try).
choose_until_read() {
  choose_camera "$1"
  for _ in $(seq 10); do pw_linked "$2" && ! pw_linked "$3" && return 0; sleep 0.2; done
  return 1
}
check "the camera plugged in meanwhile is listed and read once chosen" \
  until_holds choose_until_read 1 orlena-second-camera orlena-test-camera
# Back to the portrait, the first in the list, before the second goes: the
# checks below read the portrait (a camera that ends while shown gives the
# no-picture message, stalled_camera_test.cpp).
check "the portrait is read again" until_holds choose_until_read 0 orlena-test-camera orlena-second-camera
kill "$second_pid" 2>/dev/null
wait "$second_pid" 2>/dev/null
check "the second camera goes from PipeWire when it ends" until_holds no_camera "Second Camera"

click_control camera "Face Orlena"
click_control camera "Share as a camera"
check "\"Share as a camera\" offers a camera described \"Corvish Orlena\"" until_holds_long has_camera "Corvish Orlena"
shared=$(camera_named "Corvish Orlena")
check "its node name is the program's own (it was \"$shared\")" test "$shared" = corvish-orlena

# Three pictures after a few, so that they come after smoothing began.
require "another process reads the shared camera" read_camera "$shared" 8 shared
sed 's/^/    caps: /' "$work/shared.caps"
check "it comes at the source's size, 1280 x 720" grep -q 'width=(int)1280, height=(int)720' "$work/shared.caps"
check "at the source's rate, 30 a second" grep -q 'framerate=(fraction)30/1' "$work/shared.caps"
check "in a raw format camera readers take (YUY2)" grep -q 'format=(string)YUY2' "$work/shared.caps"

# The smoothing of the source as orlena-fx makes it, through the shared
# stream's YUY2 as the shared pictures went, against what was read: equal
# but for rounding, and farther from the unsmoothed source.
"$fx" smooth "$work/source.png" "$work/expected-rgb.png" 2>"$work/fx.err"
gst-launch-1.0 -q filesrc location="$work/expected-rgb.png" ! pngdec ! videoconvert ! video/x-raw,format=YUY2 ! \
  videoconvert ! video/x-raw,format=RGB ! pngenc ! filesink location="$work/expected.png"
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ print ($1 == "inf") ? 99 : $1 }'; }
to_smoothed=$(psnr "$work/shared-07.png" "$work/expected.png")
to_source=$(psnr "$work/shared-07.png" "$work/source.png")
check "the shared picture is the smoothing of the source ($to_smoothed dB to it, $to_source dB to the source)" \
  awk -v s="$to_smoothed" -v o="$to_source" 'BEGIN { exit !(s > 45 && s > o + 5) }'

check "a reader is never stalled: 40 pictures come" read_camera "$shared" 40 pace
check "... the 40th among them" test -s "$work/pace-39.png"

# The pictures a second a reader gets from camera $1: the times $2
# pictures reach it, those of its first second left out (the stream
# starting), counted over the rest. The source's own rate is what the
# shared stream keeps, whatever the window does.
reader_rate() {
  timeout 30 gst-launch-1.0 -v pipewiresrc target-object="$1" num-buffers="$2" ! video/x-raw ! \
    identity silent=false ! fakesink sync=false 2>/dev/null | python3 -c '
import sys, time
times = [time.monotonic() for line in sys.stdin if "identity0: last-message" in line]
late = [t for t in times if times and t - times[0] >= 1.0]
print("%.1f" % ((len(late) - 1) / (late[-1] - late[0])) if len(late) > 10 else "0")'
}
rate=$(reader_rate "$shared" 120)
echo "    a reader gets $rate pictures a second of the shared camera"
# How fast it comes is a matter of the machine and its load: the pace goal
# is the benchmark's (bench/camera_rows.cpp), never a check here; the rate
# is printed for whoever reads the log.

# A reader that takes 5 pictures a second, with no queue of its own to
# drop the rest, gets all it asks for (40: a stalled stream stops sooner),
# and a second reader meanwhile gets pictures. A bare pipewiresrc, without
# caps after it, never starts here.
timeout 30 gst-launch-1.0 -q pipewiresrc target-object="$shared" num-buffers=40 ! video/x-raw ! \
  identity sleep-time=200000 ! fakesink >"$work/slow.log" 2>&1 &
slow=$!
check "a second reader gets pictures meanwhile" read_camera "$shared" 20 second
wait "$slow"
slow_status=$?
check "the slow reader got all it asked for (status $slow_status)" test "$slow_status" -eq 0

# Close with a reader still reading: the window closes and the node goes
# at once. (This PipeWire's pipewiresrc, 0.3.65, does not end when the
# node it reads goes away; it gets no more pictures, and waits.)
gst-launch-1.0 pipewiresrc target-object="$shared" ! video/x-raw ! fakesink >"$work/to-the-end.log" 2>&1 &
reader=$!
reading_shared() { pw-link -l 2>/dev/null | grep -q "$shared"; }
check "a reader is reading at Close" until_holds reading_shared
click_control camera Close
check "Close closes the camera window" wait_for_no_window "^Camera$" 5
check "the shared camera is gone after Close" until_holds no_camera "Corvish Orlena"
kill "$reader" 2>/dev/null
check "the test camera is still there" has_camera "Test Camera"

click_control main Exit
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  fail "Exit ends the program"
else
  wait "$app"
  status=$?
  app=""
  check "the program ends with status 0 (it was $status)" test "$status" -eq 0
fi

# --- Started again: still shared, and gone with the program's end ----------------
HOME=$home XDG_CONFIG_HOME=$work/config "$program" >>"$artifacts/stdout.txt" 2>>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears again" test -n "$main"
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
require "the camera window opens again" test -n "$camera"
check "the switch was kept: the camera is shared again at opening" until_holds_long has_camera "Corvish Orlena"
kill -TERM "$app"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  fail "SIGTERM ends the program while it shares"
else
  wait "$app"
  app=""
  pass "SIGTERM ends the program while it shares"
fi
check "the shared camera is gone with the program" until_holds no_camera "Corvish Orlena"
sed 's/^/    stderr: /' "$artifacts/stderr.txt" | head -20
finish
