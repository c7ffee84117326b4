#!/usr/bin/env bash
# End to end: `orlena --camera VIDEO` on a real X server. The camera window
# shows the fixture video, "Record" and "Stop" make a recording, and ffprobe
# (Debian's ffmpeg) checks the file: a whole AVI in the documents folder, a
# video stream at the picture area's size and 20 frames per second, with as
# many frames as the time between the two presses calls for.
#
#   camera_session.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"
shot() { screenshot "$artifacts/$1.png"; }
now() { date +%s.%N; }

start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }
# shellcheck source-path=SCRIPTDIR source=controls.sh
source "$here/controls.sh"
require "the control places are known" load_places "$probe"

# The user's folders are the session's own: the video goes to
# $HOME/Documents. The file manager that "Stop" opens is a stand-in that
# notes what it was asked to show.
home=$work/home
mkdir -p "$home" "$work/config" "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
echo "\$*" >>"$work/file-manager.txt"
SCRIPT
chmod +x "$work/bin/xdg-open"
# The fixture lasts 3.4 s at the window's 20 pictures a second; ten times
# over, it outlasts the session instead of ending during the recording.
video=$work/tree-ten-times.avi
ffmpeg -v error -stream_loop 9 -i "$data/tree.avi" -c copy "$video"
require "the fixture video is repeated ten times" test -s "$video"

HOME=$home XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH \
  "$program" --camera "$video" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
require "the camera window opens" test -n "$camera"

# The picture area is the middle 80 % of the camera window's client area;
# the recording is made at its size.
client_area "$camera"
area_x=$((client_w / 10)) area_y=$((client_h / 10))
area_w=$((client_w * 8 / 10)) area_h=$((client_h * 8 / 10))
# Whether the picture area of the last screenshot shows a picture rather
# than an empty (uniform) area.
picture_shows() {
  shot camera
  local spread
  spread=$(convert "$artifacts/camera.png" -crop "${area_w}x${area_h}+$((client_x + area_x))+$((client_y + area_y))" \
    +repage -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'
}
shows=false
for _ in $(seq 50); do picture_shows && { shows=true; break; }; sleep 0.2; done
require "the camera window shows the video" $shows

# --- "Record", about two seconds, "Stop" -----------------------------------------
t0=$(now)
click_control camera Record
t1=$(now)
sleep 2  # the length of the recording, not a wait for something
t2=$(now)
click_control camera Record  # the same button, now "Stop"
t3=$(now)
box=$(wait_for_window '^orlena$' 15)
require "a message box captioned with the program's name appears" test -n "$box"
sleep 0.5
shot stopped
client_area "$box"
recording=$home/Documents/Video.avi
check "the message names the video and says the file manager was opened" \
  "$probe" message-box "$artifacts/stopped.png" "$client_x" "$client_y" "$client_w" "$client_h" orlena \
  "You video file is $recording The file explorer which is include it has been opened!"
check "the file manager was asked to show the documents folder" \
  grep -qx "file://$home/Documents" "$work/file-manager.txt"
xdotool key Return
check "OK closes the message box" wait_for_no_window '^orlena$' 5
click_control camera Close
check "Close closes the camera window" wait_for_no_window '^Camera$' 5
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
sed 's/^/    stderr: /' "$artifacts/stderr.txt"
check "the session wrote nothing on stderr" test ! -s "$artifacts/stderr.txt"

# --- The recording, as ffprobe reads it -------------------------------------------
check "the documents folder holds Video.avi and nothing else" \
  test "$(ls -A "$home/Documents")" = Video.avi
ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_type,width,height,r_frame_rate,nb_frames,nb_read_frames \
  -of default=noprint_wrappers=1 "$recording" >"$work/ffprobe.txt" 2>"$work/ffprobe.err"
sed 's/^/    ffprobe: /' "$work/ffprobe.txt" "$work/ffprobe.err"
check "ffprobe reads the recording without a complaint" test ! -s "$work/ffprobe.err"
stream() { sed -n "s/^$1=//p" "$work/ffprobe.txt"; }
check "the recording holds a video stream" test "$(stream codec_type)" = video
check "the video is as large as the picture area (${area_w}x$area_h)" \
  test "$(stream width)x$(stream height)" = "${area_w}x$area_h"
check "the video plays at 20 frames a second" test "$(stream r_frame_rate)" = 20/1
frames=$(stream nb_read_frames)
check "the index counts the frames there are" test "$(stream nb_frames)" = "$frames"
# One frame for every 50 ms from "Record" to "Stop": at least what lies
# between the two clicks, at most what lies around them, give or take the
# 4 frames (200 ms) the program may take to see a click.
read -r least most < <(awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" \
  'BEGIN { printf "%d %d\n", (c - b) * 20 - 4, (d - a) * 20 + 5 }')
check "the video holds $frames frames, between $least and $most for the time recorded" \
  test "${frames:-0}" -ge "$least" -a "${frames:-0}" -le "$most"
ffmpeg -v error -i "$recording" -frames:v 1 "$work/first-frame.png"
first_frame_spread() { convert "$work/first-frame.png" -format '%[fx:standard_deviation]' info:; }
check "the first frame is a picture of the video, not an empty one" \
  awk -v s="$(first_frame_spread 2>/dev/null)" 'BEGIN { exit !(s > 0.05) }'
rm -f "$video"  # a copy of the fixture, ten times over
finish
