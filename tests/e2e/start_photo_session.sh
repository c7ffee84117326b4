#!/usr/bin/env bash
# A photo named at start ("Open With" in a file manager), on a real X server
# with a window manager, where the offscreen platform cannot show the order
# of windows. A file that cannot be read: the main window is up, its view
# embedded, before the message about the photo shows above it, and OpenCV's
# view never shows as a window of its own. A phone's HEIC: it opens shown
# as libheif's heif-convert shows it.
#
#   start_photo_session.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"
export XDG_CONFIG_HOME=$artifacts/config

start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# --- A damaged photo ----------------------------------------------------------
printf 'not a photo at all' >"$work/damaged.jpg"
"$program" "$work/damaged.jpg" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt" &
app=$!
# Watched every 50 ms from the start until the message shows.
bare_view="" main_before_box=""
for _ in $(seq 400); do
  visible '^myshowWnd$' && bare_view=yes
  if visible '^orlena$'; then
    visible '^Corvish Orlena$' && main_before_box=yes
    break
  fi
  sleep 0.05
done
require "the message about the photo shows" visible '^orlena$'
check "the main window was up when the message showed" test -n "$main_before_box"
check "OpenCV's view never showed as a window of its own" test -z "$bare_view"
box=$(wait_for_window '^orlena$' 1)
client_area "$box"
names_file_and_reason() {
  screenshot "$artifacts/01-damaged-photo-message.png"
  "$probe" message-box "$artifacts/01-damaged-photo-message.png" "$client_x" "$client_y" "$client_w" "$client_h" \
    orlena "Could not open \"$work/damaged.jpg\": the file is not a photo that can be read, or it is damaged"
}
check "the message names the file and the reason" until_holds names_file_and_reason
xdotool key Return
check "OK closes the message" wait_for_no_window '^orlena$' 5
check "the program still runs" kill -0 "$app"
kill "$app"
wait "$app" 2>/dev/null
app=""

# --- A phone's HEIC -----------------------------------------------------------
convert "$data/mona.png" -resize 200% "$work/phone.png"
heif-enc -o "$work/phone.heic" "$work/phone.png" >/dev/null
heif-convert "$work/phone.heic" "$work/as-heif-convert-shows.png" >/dev/null
"$program" "$work/phone.heic" >>"$artifacts/stdout.txt" 2>>"$artifacts/stderr.txt" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
require "the main window appears" test -n "$main"
client_area "$main"
read -r area_x area_y _ _ _ _ < <("$probe" fit "$client_w" "$client_h" "$work/as-heif-convert-shows.png")
shows_the_heic() {
  screenshot "$artifacts/02-heic-opened.png"
  "$probe" shown "$artifacts/02-heic-opened.png" $((client_x + area_x)) $((client_y + area_y)) photo \
    "$work/as-heif-convert-shows.png" "$client_w" "$client_h"
}
check "the HEIC is shown fitted, as heif-convert shows it" until_holds shows_the_heic
check "no message showed" test -z "$(xdotool search --onlyvisible --name '^orlena$' 2>/dev/null)"
kill "$app"
wait "$app" 2>/dev/null
app=""

sed 's/^/    stderr: /' "$artifacts/stderr.txt"
check "nothing was written on stderr" test ! -s "$artifacts/stderr.txt"
finish
