#!/usr/bin/env bash
# Draws the program's icon, orlena.png: 128 x 128 with alpha, a lavender
# rounded square in the window's colour with a smiling face and two retouching
# sparkles. Needs ImageMagick. Run it again after changing the drawing and
# commit the PNG it writes.
set -euo pipefail
out=${1:-"$(dirname "$0")/orlena.png"}

convert -size 128x128 xc:none \
  \( -size 120x120 gradient:'rgb(178,146,245)-rgb(120,88,214)' \
     \( -size 120x120 xc:black -fill white -draw 'roundrectangle 0,0 119,119 26,26' \) \
     -alpha off -compose CopyOpacity -composite \) \
  -geometry +4+4 -compose Over -composite \
  -fill 'rgba(255,255,255,0.18)' -draw 'roundrectangle 8,8 119,60 22,22' \
  -fill white -stroke 'rgb(92,60,180)' -strokewidth 3 -draw 'circle 64,74 64,36' \
  -stroke none -fill 'rgb(92,60,180)' -draw 'ellipse 51,67 4.5,6.5 0,360' -draw 'ellipse 77,67 4.5,6.5 0,360' \
  -draw 'path "M 48,85 Q 64,103 80,85 Q 64,91 48,85 Z"' \
  -fill 'rgba(240,120,170,0.5)' -draw 'ellipse 42,81 6,4 0,360' -draw 'ellipse 86,81 6,4 0,360' \
  -fill white -draw 'polygon 104,12 107.5,24.5 120,28 107.5,31.5 104,44 100.5,31.5 88,28 100.5,24.5' \
  -draw 'polygon 22,14 24,20 30,22 24,24 22,30 20,24 14,22 20,20' \
  -depth 8 -define png:color-type=6 -strip "$out"
