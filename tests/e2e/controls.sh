# shellcheck shell=bash disable=SC2154  # client_* come from x_session.sh
# Sourced after x_session.sh by the scripts that click the program's
# controls where they are on screen.

# place["window/name"] -> "x y w h" in client pixels, from the templates and
# the dialog font on this display; load_places fills it from the probe and
# fails when it printed nothing.
declare -A place
load_places() {
  local probe=$1 window name x y w h
  while IFS=$'\t' read -r window name x y w h; do
    place["$window/$name"]="$x $y $w $h"
  done < <("$probe" places 2>/dev/null)
  test -n "${place[main/Open]:-}"
}

# Clicks a control of the window with the given title (main or camera).
click_control() {
  local window_kind=$1 name=$2 title id x y w h
  [ "$window_kind" = main ] && title='^Corvish Orlena$' || title='^Camera$'
  id=$(wait_for_window "$title" 5) || return 1
  client_area "$id"
  read -r x y w h <<<"${place[$window_kind/$name]}"
  xdotool mousemove $((client_x + x + w / 2)) $((client_y + y + h / 2)) click 1
}
