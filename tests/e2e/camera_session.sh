#!/usr/bin/env bash
# End to end: `orlena --camera VIDEO --camera WIDE_VIDEO` on a real X server.
# The camera window shows the first video (4:3) in its own shape, "Record",
# the second video (16:9) chosen in the camera list, and "Stop" make a
# recording, and ffprobe (Debian's ffmpeg) checks the file: a whole AVI in
# the documents folder, a video stream at the 4:3 picture area's size and 20
# frames per second, with as many frames as the time between the two presses
# calls for, ending with the wide picture inside it. Started again, the
# program shows the wide video: the choice was remembered.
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
# The second camera: the same pictures squeezed to 16:9.
wide=$work/tree-wide.avi
ffmpeg -v error -i "$video" -vf scale=320:180 -c:v mjpeg -q:v 3 "$wide"
require "a 16:9 video is made from it" test -s "$wide"

start_program() {
  HOME=$home XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH \
    "$program" --camera "$video" --camera "$wide" >>"$artifacts/stdout.txt" 2>>"$artifacts/stderr.txt" &
  app=$!
}
: >"$artifacts/stdout.txt"
: >"$artifacts/stderr.txt"
start_program
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
require "the camera window opens" test -n "$camera"

# The picture area is the largest of the camera's shape (SOURCE_W x
# SOURCE_H) in the middle 80 % of the camera window's client area, centred
# there, with even sides; the recording is made at its size.
fit_area() {
  local source_w=$1 source_h=$2 middle_x=$((client_w / 10)) middle_y=$((client_h / 10))
  local middle_w=$((client_w * 8 / 10)) middle_h=$((client_h * 8 / 10))
  area_w=$middle_w area_h=$middle_h
  if [ $((source_w * middle_h)) -gt $((source_h * middle_w)) ]; then
    area_h=$((source_h * middle_w / source_w))
  else
    area_w=$((source_w * middle_h / source_h))
  fi
  area_w=$((area_w / 2 * 2)) area_h=$((area_h / 2 * 2))
  area_x=$((middle_x + (middle_w - area_w) / 2)) area_y=$((middle_y + (middle_h - area_h) / 2))
}
client_area "$camera"
fit_area 320 240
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

# Whether the band of the window background just above the picture, and
# the picture area's sides, show the background: the picture keeps its
# shape and is centred.
background_beside_picture() {
  local strip
  strip=$(convert "$artifacts/camera.png" -crop "4x${area_h}+$((client_x + area_x - 6))+$((client_y + area_y))" \
    +repage -format '%[fx:standard_deviation]' info:)
  awk -v s="$strip" 'BEGIN { exit !(s < 0.01) }'
}
check "the 4:3 picture stands on the window's background, not stretched" background_beside_picture

# Opens the camera list with a click on its arrow and picks the item
# `down` places below the chosen one.
choose_camera() {
  local down=$1 id x y w h
  id=$(wait_for_window '^Camera$' 5) || return 1
  client_area "$id"
  read -r x y w h <<<"${place[camera/Camera: list]}"
  xdotool mousemove $((client_x + x + w - 6)) $((client_y + y + h / 2)) click 1
  sleep 0.5
  for _ in $(seq "$down"); do xdotool key Down; done
  xdotool key Return
}

# --- "Record", the second camera chosen, "Stop", about two seconds in all -------
t0=$(now)
click_control camera Record
t1=$(now)
sleep 1  # the length of the recording, not a wait for something
choose_camera 1
sleep 1
t2=$(now)
shot wide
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
# The last frame: the 16:9 picture inside the 4:3 file, black above it.
ffmpeg -v error -sseof -0.3 -i "$recording" -update 1 "$work/last-frame.png"
top_band() {
  convert "$work/last-frame.png" -crop "${area_w}x$((area_h / 10))+0+0" +repage -format '%[fx:mean]' info:
}
check "the last frame holds the wide camera's picture inside it, black above" \
  awk -v m="$(top_band 2>/dev/null)" 'BEGIN { exit !(m < 0.05) }'

# --- Started again: the wide camera is shown, as chosen -----------------------
start_program
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears again" test -n "$main"
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
require "the camera window opens again" test -n "$camera"
client_area "$camera"
fit_area 320 180
shows=false
for _ in $(seq 50); do picture_shows && background_beside_picture && { shows=true; break; }; sleep 0.2; done
check "the camera chosen last time, the 16:9 one, is shown in its shape" $shows
click_control camera Close
wait_for_no_window '^Camera$' 5
click_control main Exit
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null || app=""
rm -f "$video" "$wide"  # copies of the fixture
finish
