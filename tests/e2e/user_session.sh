#!/usr/bin/env bash
# End to end, as a user would: the built program on a real X server with a
# window manager, driven only by input events (pointer clicks on the buttons
# where they are on screen, typing into the file dialog, keys). It opens a
# photo, sketches and saves it, opens it again, paints mosaic strokes and
# saves, tries the camera on a machine without one, checks the window still
# works and exits. A screenshot of every step lands in the artefacts folder.
#
#   user_session.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"

step=0
shot() {
  step=$((step + 1))
  last_shot=$artifacts/$(printf '%02d' "$step")-$1.png
  screenshot "$last_shot"
}
# Takes the step's screenshot again until the check passes on it (the
# program may still be drawing), for up to 10 seconds; fails like the check.
shot_until() {
  local name=$1
  shift
  shot "$name"
  for _ in $(seq 20); do
    "$@" 2>/dev/null && return 0
    sleep 0.5
    screenshot "$last_shot"
  done
  "$@"
}

start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }

# shellcheck source-path=SCRIPTDIR source=controls.sh
source "$here/controls.sh"
require "the control places are known" load_places "$probe"

# Opens the drop-down list of "Filter:" with a click on its arrow.
open_filter_list() {
  local id x y w h
  id=$(wait_for_window '^Corvish Orlena$' 5) || return 1
  client_area "$id"
  read -r x y w h <<<"${place[main/ComboBox]}"
  xdotool mousemove $((client_x + x + w - 6)) $((client_y + y + h / 2)) click 1
}
# Picks a file in the "Open" dialog by typing its full path.
open_photo() {
  click_control main Open || return 1
  wait_for_window '^Open$' 10 >/dev/null || return 1
  sleep 1
  shot open-dialog
  xdotool type --delay 15 "$1"
  xdotool key Return
  wait_for_no_window '^Open$' 10
}
# Waits until a file's contents differ from the given checksum.
wait_for_change() {
  for _ in $(seq 100); do
    [ "$(md5sum <"$1")" != "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
still_running() { kill -0 "$app" 2>/dev/null; }
# Whether the last screenshot shows the photo in the picture area exactly as
# opened (photo), or with a filter (sketch, nostalgic).
shows() {
  "$probe" shown "$last_shot" $((client_x + area_x)) $((client_y + area_y)) "$1" "$2" "$client_w" "$client_h"
}

# A photo larger than the picture area, so that it is scaled down on screen
# and "Save" has to scale it back.
photo=$work/photo.png
convert "$data/mona.png" -resize 200% "$photo"
cp "$photo" "$work/original.png"

# --- Start ------------------------------------------------------------------
# The folder the dialogs remember goes to a configuration of the session's
# own, not the user's, and the originals that saving replaces to a Trash of
# its own, in a home on the photo's mount.
export XDG_CONFIG_HOME=$artifacts/config
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
trash=$XDG_DATA_HOME/Trash
mkdir -p "$HOME"
"$program" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
sleep 1
shot started
state=$(xprop -id "$main" _NET_WM_STATE)
check "the main window is maximised" \
  grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT' <<<"$state"
# An ordinary window: one kept above every other would hide every other
# program, and the file manager a photo is dragged from.
check "the main window does not stay above others, nor is it modal" \
  test -z "$(grep -o '_NET_WM_STATE_ABOVE\|_NET_WM_STATE_MODAL' <<<"$state")"
check "the main window is a normal window, not a dialog" \
  grep -q '_NET_WM_WINDOW_TYPE_NORMAL' <(xprop -id "$main" _NET_WM_WINDOW_TYPE)
client_area "$main"
echo "client area ${client_w}x${client_h} at $client_x,$client_y"
check "the main window fills the screen" test "$client_w" -ge 1800
check "the window carries the 128 x 128 icon" grep -q 'Icon (128 x 128)' <(xprop -id "$main" _NET_WM_ICON)

# --- Another program's window over the maximised main window ------------------
# X ids as the window manager's lists write them.
hex_id() { printf '0x%x' "$1"; }
# Whether window $1 stands above window $2 in the stacking order (the list
# goes from the bottom up).
stacked_above() {
  local list
  list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  awk -v upper="$(hex_id "$1")" -v lower="$(hex_id "$2")" \
    '{ for (i = 1; i <= NF; i++) { if ($i == upper) u = i; if ($i == lower) l = i } } END { exit !(u && l && u > l) }' \
    <<<"$list"
}
active_is() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "# $(hex_id "$1")\$"; }
"$probe" other-window "Another program" >/dev/null 2>&1 &
other_app=$!
other=$(wait_for_window '^Another program$' 10)
require "another program's window appears" test -n "$other"
xdotool windowactivate "$other" 2>/dev/null
check "another program's window becomes the active one" until_holds active_is "$other"
check "it stands above the maximised main window" until_holds stacked_above "$other" "$main"
shot other-window-above
kill "$other_app"
wait "$other_app" 2>/dev/null
xdotool windowactivate "$main" 2>/dev/null
check "the main window is active again" until_holds active_is "$main"

# --- Open a photo, "Sketch", "Save" -------------------------------------------
read -r area_x area_y _ _ fitted_w fitted_h < <("$probe" fit "$client_w" "$client_h" "$photo")
require "the photo opens through the file dialog" open_photo "$photo"
check "the photo is shown fitted into the picture area" shot_until photo-open shows photo "$work/original.png"

open_filter_list
sleep 1
shot filter-list
xdotool key Down Down Return
check "Sketch shows the sketch of the photo" shot_until sketch shows sketch "$work/original.png"

sum=$(md5sum <"$photo")
click_control main Save
check "Save writes the file" wait_for_change "$photo" "$sum"
check "the first Save keeps the original in the Trash" cmp -s "$trash/files/photo.png" "$work/original.png"
# The keyboard focus stays on "Save": Enter saves again and opens no dialog.
written=$(stat -c %y "$photo")
xdotool key Return
saved_again() { [ "$(stat -c %y "$photo")" != "$written" ]; }
for _ in $(seq 100); do saved_again && break; sleep 0.1; done
check "Enter after Save saves again" saved_again
check "Enter after Save opens no file dialog" test -z "$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null)"
sleep 0.5
shot sketch-saved
check "the saved sketch is one grey channel at the photo's size, as the window sketched it" \
  "$probe" sketch-saved "$photo" "$work/original.png" "$client_w" "$client_h"
cp "$photo" "$work/sketch.png"

# --- Open it again, "Mosaic", drag, "Save" ------------------------------------
read -r area_x area_y _ _ fitted_w fitted_h < <("$probe" fit "$client_w" "$client_h" "$photo")
require "the saved photo opens again" open_photo "$photo"
sleep 1
shot reopened

click_control main Mosaic
sleep 0.5
# A fast stroke across the middle of the photo, in the photo's pixels on
# screen: its pointer events lie 50 pixels apart, and the stroke between
# them must be whole all the same.
stroke_y=$((fitted_h / 2))
stroke_x0=$((fitted_w / 5))
stroke_x1=$((fitted_w * 4 / 5))
screen_x=$((client_x + area_x))
screen_y=$((client_y + area_y + stroke_y))
xdotool mousemove $((screen_x + stroke_x0)) "$screen_y"
sleep 0.2
xdotool mousedown 1
for ((x = stroke_x0; x < stroke_x1; x += 50)); do
  xdotool mousemove $((screen_x + x)) "$screen_y"
  sleep 0.03
done
xdotool mousemove $((screen_x + stroke_x1)) "$screen_y"
sleep 0.1
xdotool mouseup 1
sleep 0.5
shot mosaic-stroke

sum=$(md5sum <"$photo")
click_control main Save
check "Save writes the strokes" wait_for_change "$photo" "$sum"
sleep 0.5
shot mosaic-saved
mosaic_shot=$last_shot
check "the saved file holds 20 x 20 mosaic cells along the stroke and nothing else changed" \
  "$probe" mosaic-saved "$photo" "$work/sketch.png" "$client_w" "$client_h" \
  "$stroke_x0" "$stroke_x1" "$stroke_y"

# --- "Camera" without a camera ------------------------------------------------
click_control main Camera
camera=$(wait_for_window '^Camera$' 10)
check "the camera window opens" test -n "$camera"
check "the camera window belongs to the main window, which keeps it above" \
  grep -qi "# $(hex_id "$main")\$" <(xprop -id "$camera" WM_TRANSIENT_FOR)
check "the camera window is modal" grep -q '_NET_WM_STATE_MODAL' <(xprop -id "$camera" _NET_WM_STATE)
box=$(wait_for_window '^orlena$' 15)
require "a message box captioned with the program's name appears" test -n "$box"
sleep 0.5
shot no-camera-message
client_area "$box"
check "the message says no camera was found" \
  "$probe" message-box "$last_shot" "$client_x" "$client_y" "$client_w" "$client_h" orlena \
  "No camera was found. Connect one and open the camera window again."
xdotool key Return
check "OK closes the message box" wait_for_no_window '^orlena$' 5
click_control camera Close
check "Close closes the camera window" wait_for_no_window '^Camera$' 5
check "the program still runs" still_running
client_area "$main"
shows_strokes_as_before() {
  "$probe" same-area "$mosaic_shot" "$last_shot" $((client_x + area_x)) $((client_y + area_y)) "$fitted_w" "$fitted_h"
}
check "the main window shows the photo with its strokes as before" shot_until camera-closed shows_strokes_as_before

# The photo opened again shows "None" in the list: Nostalgic is three down.
open_filter_list
sleep 1
xdotool key Down Down Down Return
check "the filter list still works: Nostalgic shows on the photo as opened" \
  shot_until nostalgic shows nostalgic "$work/sketch.png"

# --- Ctrl+Z twice: Nostalgic, then the stroke; "Save" --------------------------
xdotool key ctrl+z
sleep 0.5
xdotool key ctrl+z
check "Ctrl+Z twice shows the photo as it was opened, without the stroke" \
  shot_until undone shows photo "$work/sketch.png"
sum=$(md5sum <"$photo")
click_control main Save
check "Save writes the photo as opened" wait_for_change "$photo" "$sum"
check "the saved file is the photo as it was opened, at its size" \
  "$probe" saved-as-opened "$photo" "$work/sketch.png" "$client_w" "$client_h"
# One original for each opening: the photo, and the sketch opened again.
check "the Trash holds the file as each opening found it, nothing more" \
  test "$(ls "$trash/files" | wc -l)" -eq 2 -a "$(ls "$trash/info" | wc -l)" -eq 2

# --- The smallest window --------------------------------------------------------
# Restored with a double click on the title bar, then made as small as the
# window manager is asked to (100 x 100): it stops where every control is
# whole and the picture area covers none of them.
client_area "$main"
maximised_w=$client_w
xdotool mousemove $((client_x + client_w / 2)) $((client_y / 2)) click --repeat 2 --delay 80 1
restored() { ! xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED; }
for _ in $(seq 50); do restored && break; sleep 0.1; done
client_area "$main"
require "a double click on the title bar restores the window" test "$client_w" -lt "$maximised_w"
restored_w=$client_w
xdotool windowsize "$main" 100 100
# Until the size has changed and then held for a moment.
previous=""
for _ in $(seq 50); do
  sleep 0.1
  client_area "$main"
  [ "$client_w" -lt "$restored_w" ] && [ "${client_w}x$client_h" = "$previous" ] && break
  previous=${client_w}x$client_h
done
shot smallest
echo "smallest client area ${client_w}x${client_h}"
check "the window becomes smaller than it was restored" test "$client_w" -lt "$restored_w"
read -r area_x area_y area_w area_h _ < <("$probe" fit "$client_w" "$client_h" "$photo")
# Prints the main window's controls that the test does not hold for.
controls_where_not() {
  local key x y w h
  for key in "${!place[@]}"; do
    [ "${key%%/*}" = main ] || continue
    read -r x y w h <<<"${place[$key]}"
    "$@" "$key" || echo "${key#main/} at $x,$y ${w}x$h"
  done
}
whole() { test "$x" -ge 0 -a "$y" -ge 0 -a $((x + w)) -le "$client_w" -a $((y + h)) -le "$client_h"; }
free() {
  [ "$1" = main/Picture ] || test $((y + h)) -le "$area_y" -o "$y" -ge $((area_y + area_h)) \
    -o $((x + w)) -le "$area_x" -o "$x" -ge $((area_x + area_w))
}
check "every control is whole inside the smallest window" test -z "$(controls_where_not whole | tee /dev/stderr)"
check "the picture area covers no control" test -z "$(controls_where_not free | tee /dev/stderr)"
# The frame openbox puts around the client area: left, right, top, bottom.
read -r frame_l frame_r frame_t frame_b < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
echo "frame $frame_l $frame_r $frame_t $frame_b"
check "the smallest window, title bar included, fits a laptop's screen of 1366 x 768 under a panel (1366 x 736)" \
  test $((client_w + frame_l + frame_r)) -le 1366 -a $((client_h + frame_t + frame_b)) -le 736

# --- A laptop's screen ------------------------------------------------------------
# The window made as large as 1366 x 736 with its frame: every control
# whole, the picture area below them.
laptop_w=$((1366 - frame_l - frame_r)) laptop_h=$((736 - frame_t - frame_b))
xdotool windowsize "$main" "$laptop_w" "$laptop_h"
at_laptop_size() { client_area "$main"; test "$client_w" -eq "$laptop_w" -a "$client_h" -eq "$laptop_h"; }
require "the window takes a laptop screen's size" until_holds at_laptop_size
shot laptop-screen
read -r area_x area_y area_w area_h _ < <("$probe" fit "$client_w" "$client_h" "$photo")
check "every control is whole at a laptop screen's size" test -z "$(controls_where_not whole | tee /dev/stderr)"
check "the picture area covers no control there" test -z "$(controls_where_not free | tee /dev/stderr)"

# --- "Exit" ---------------------------------------------------------------------
click_control main Exit
for _ in $(seq 100); do still_running || break; sleep 0.1; done
shot exited
if still_running; then
  fail "Exit ends the program"
else
  wait "$app"
  status=$?
  app=""
  check "the program ends with status 0 (it was $status)" test "$status" -eq 0
fi
# Libraries' notices (OpenCV on the missing camera and GStreamer, libpng on
# colour profiles) are not for the user's terminal.
sed 's/^/    stderr: /' "$artifacts/stderr.txt"
check "the session wrote nothing on stderr" test ! -s "$artifacts/stderr.txt"
finish
