#!/usr/bin/env bash
# Makes the before/after pictures of the README's tour: each test photo, and
# what orlena-fx makes of it at full size, scaled to 256 pixels wide as JPEG.
# Needs a build (scripts/run or scripts/test) and ImageMagick.
#   docs/make-tour.sh [path/to/orlena-fx]
set -euo pipefail
cd "$(dirname "$0")/.."
fx=${1:-build/bin/orlena-fx}
out=docs/tour
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

small() { convert "$1" -resize 256x -strip -quality 85 "$2"; }

# photo name, then effect:options pairs
tour() {
  local name=$1 photo=tests/data/$2
  shift 2
  small "$photo" "$out/$name.jpg"
  for effect in "$@"; do
    local args
    IFS=: read -r -a args <<<"$effect"
    "$fx" "${args[0]}" "$photo" "$scratch/$name.png" "${args[@]:1}" 2> >(grep -v "iCCP" >&2)
    small "$scratch/$name.png" "$out/$name-${args[0]}.jpg"
  done
}

tour astronaut astronaut.png smooth "faceswap:--donor:tests/data/mona.png" lomo comic-strip
tour mona mona.png sketch nostalgic cartoon "oil:--brush:8"
tour baboon baboon.jpg neon magic-mirror relief mosaic
ls -l "$out"
