#!/usr/bin/env bash
# End to end: a recording outlives the end of the program. `orlena --camera
# VIDEO` on a real X server records, and is then ended from outside:
#   - kill -TERM (logout, shutdown) while the camera window records, and
#     kill -HUP after that window was closed while still recording: the
#     program ends as "Exit" does, without asking about an unsaved picture,
#     and the recording is Video.avi; the one before it is in the Trash;
#   - kill -9: the next start mends the recording it cut off, keeps it under
#     a visible name beside Video.avi and says so once.
# ffprobe reads every result: a video whose index counts the frames there are.
#
#   recording_survival.sh PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=session_start.sh
source "$(dirname "$0")/session_start.sh"

start_x_session "$artifacts/x" || { fail "an X server with openbox starts"; finish; }
# shellcheck source-path=SCRIPTDIR source=controls.sh
source "$here/controls.sh"
require "the control places are known" load_places "$probe"

home=$work/home
documents=$home/Documents
trash=$home/.local/share/Trash
mkdir -p "$documents" "$work/config" "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
# Long enough to outlast every recording of the session.
video=$work/tree-ten-times.avi
ffmpeg -v error -stream_loop 9 -i "$data/tree.avi" -c copy "$video"
require "the fixture video is repeated ten times" test -s "$video"

run=0
start_program() {
  run=$((run + 1))
  HOME=$home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$home/.local/share PATH=$work/bin:$PATH \
    "$program" --camera "$video" >"$artifacts/stdout-$run.txt" 2>"$artifacts/stderr-$run.txt" &
  app=$!
  wait_for_window '^Corvish Orlena$' 20 >/dev/null
}

# Opens the camera window and records for about two seconds.
record() {
  click_control main Camera || return 1
  wait_for_window '^Camera$' 10 >/dev/null || return 1
  sleep 1  # the first pictures arrive
  click_control camera Record || return 1
  sleep 2  # the length of the recording, not a wait for something
}

# Waits up to 15 s for the program to end; sets status.
wait_for_end() {
  for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && return 1
  wait "$app"
  status=$?
  app=""
}
end_with() {
  kill "-$1" "$app"
  wait_for_end
}

# What ffprobe reads of a video: sets frames (decoded) and indexed (the
# index's count); fails when ffprobe complains.
probe_video() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_frames,nb_read_frames \
    -of default=noprint_wrappers=1 "$1" >"$work/ffprobe.txt" 2>"$work/ffprobe.err"
  sed 's/^/    ffprobe: /' "$work/ffprobe.txt" "$work/ffprobe.err"
  frames=$(sed -n 's/^nb_read_frames=//p' "$work/ffprobe.txt")
  indexed=$(sed -n 's/^nb_frames=//p' "$work/ffprobe.txt")
  test ! -s "$work/ffprobe.err"
}

listing() { LC_ALL=C ls -A "$documents" | tr '\n' '|'; }
trash_listing() { LC_ALL=C ls -A "$trash/files" 2>/dev/null | tr '\n' '|'; }

# Whether the Trash holds exactly the video saved as $1, put there from
# Documents/Video.avi: by its bytes, not its size, since two recordings of
# the same length may be as long as each other.
first_in_trash() {
  test "$(trash_listing)" = "Video.avi|" || return 1
  cmp -s "$trash/files/Video.avi" "$1" || return 1
  local from
  from=$(sed -n 's/^Path=//p' "$trash/info/Video.avi.trashinfo")
  # The record of where it was is a URL's path: decode its %XX escapes.
  test "$(printf '%b' "${from//%/\\x}")" = "$documents/Video.avi"
}

# --- kill -TERM while the camera window records ----------------------------------
require "the program starts" start_program
require "a recording runs" record
require "kill -TERM ends the program" end_with TERM
check "it ends with status 0, as Exit does (it was $status)" test "$status" -eq 0
check "the recording is Video.avi, and nothing else is left ($(listing))" test "$(listing)" = "Video.avi|"
check "ffprobe reads it" probe_video "$documents/Video.avi"
check "it holds about two seconds of video ($frames frames)" test "${frames:-0}" -ge 30
check "its index counts the frames there are ($indexed)" test "$indexed" = "$frames"
check "the Trash is empty: there was no video before ($(trash_listing))" test -z "$(trash_listing)"
cp "$documents/Video.avi" "$work/first-video.avi"

# --- kill -HUP after the camera window was closed while recording ----------------
# "Take a Picture" closes it and leaves an unsaved camera picture, about
# which a signal asks nothing.
require "the program starts again" start_program
require "a recording runs" record
click_control camera "Take a Picture"
check "Take a Picture closes the camera window, the recording stays open" wait_for_no_window '^Camera$' 5
require "kill -HUP (the terminal closed) ends the program without a question" end_with HUP
check "it ends with status 0 (it was $status)" test "$status" -eq 0
check "the new recording is Video.avi, nothing else is left ($(listing))" test "$(listing)" = "Video.avi|"
check "the first recording went to the Trash, from Video.avi, as it was ($(trash_listing))" \
  first_in_trash "$work/first-video.avi"
check "ffprobe reads it" probe_video "$documents/Video.avi"
check "it holds the two seconds recorded ($frames frames)" test "${frames:-0}" -ge 30
check "its index counts the frames there are ($indexed)" test "$indexed" = "$frames"
cp "$documents/Video.avi" "$work/last-video.avi"

# --- kill -9 while recording, then the next start --------------------------------
require "the program starts again" start_program
require "a recording runs" record
end_with KILL
hidden=$(LC_ALL=C ls -A "$documents" | grep '^\.Video\.avi\.......\.avi$')
check "kill -9 leaves the recording in its hidden file ($(listing))" test -n "$hidden"

require "the program starts after the kill" start_program
box=$(wait_for_window '^orlena$' 15)
require "a message box tells of the recording" test -n "$box"
recovered=$(LC_ALL=C ls "$documents" | grep '^Video (recovered [0-9-]* [0-9][0-9]-[0-9][0-9])\.avi$')
check "the recording is kept as \"$recovered\", beside Video.avi, nothing hidden left ($(listing))" \
  test -n "$recovered" -a "$(listing)" = "$recovered|Video.avi|"
client_area "$box"
says_where() {
  screenshot "$artifacts/recovered.png"
  "$probe" message-box "$artifacts/recovered.png" "$client_x" "$client_y" "$client_w" "$client_h" orlena \
    "A video recording was cut off when the program last ended unexpectedly. What it recorded is kept as $documents/$recovered."
}
check "the message says where the recording is" until_holds says_where
check "Video.avi is the one recorded before" cmp -s "$documents/Video.avi" "$work/last-video.avi"
check "the Trash still holds only the first recording ($(trash_listing))" first_in_trash "$work/first-video.avi"
check "ffprobe reads the recording that was cut off" probe_video "$documents/$recovered"
# Fewer than the 40 recorded: the writer's last buffer never reached the
# disk, and a busy machine may take the click late.
check "it keeps what reached the disk ($frames frames)" test "${frames:-0}" -ge 20
check "its index counts the frames there are ($indexed)" test "$indexed" = "$frames"
xdotool key Return
check "OK closes the message box" wait_for_no_window '^orlena$' 5
click_control main Exit
require "Exit ends the program" wait_for_end

# --- once: the start after that says nothing -------------------------------------
require "the program starts once more" start_program
sleep 2
check "no message box comes this time" wait_for_no_window '^orlena$' 1
click_control main Exit
check "Exit ends the program" wait_for_end
for f in "$artifacts"/stderr-*.txt; do sed "s/^/    $(basename "$f" .txt): /" "$f"; done
rm -f "$video"
finish
