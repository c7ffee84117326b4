#!/usr/bin/env bash
# Makes the fuzz target's seed corpus from the test photos with ImageMagick:
# small images of every kind "Open" meets, whole and broken. The outputs are
# committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
data=../data
out=corpus
rm -rf "$out"
mkdir -p "$out"
m() { convert "${@:1:$#-1}" -strip "${@: -1}"; }
m "$data/mona.png" -resize 32x48 "$out/mona.png"
m "$data/mona.png" -resize 32x48 -quality 70 "$out/mona.jpg"
m "$data/mona.png" -resize 32x48 "$out/mona.bmp"
m "$data/astronaut.png" -resize 40x40 -interlace JPEG -quality 60 "$out/astronaut-progressive.jpg"
m "$data/astronaut.png" -resize 24x24 -interlace PNG "$out/astronaut-interlaced.png"
m "$data/baboon.jpg" -resize 32x32 -colorspace Gray "$out/baboon-grey.png"
m "$data/baboon.jpg" -resize 24x24 -colorspace Gray -quality 70 "$out/baboon-grey.jpg"
m "$data/baboon.jpg" -resize 24x24 -depth 16 "$out/baboon-16bit.png"
m "$data/baboon.jpg" -resize 24x24 -alpha set -channel A -evaluate set 50% +channel "$out/baboon-alpha.png"
m "$data/baboon.jpg" -resize 24x24 -colors 16 -type Palette "$out/baboon-palette.png"
m "$data/baboon.jpg" -resize 24x24 -colors 16 -type Palette BMP3:"$out/baboon-palette.bmp"
m "$data/mona-cmyk.jpg" -resize 24x26 "$out/mona-cmyk.jpg"
convert "$data/mona.png" -resize 24x36 -quality 70 -orient RightTop "$out/mona-rotated-exif.jpg"
m "$data/mona.png" -resize 16x16 "$out/mona.gif"
m "$data/mona.png" -resize 1x1! "$out/dot.png"
m "$data/mona.png" -resize 1x40! "$out/column.png"
m "$data/mona.png" -resize 40x1! -quality 70 "$out/row.jpg"
# Metadata of every kind that "Open" keeps, with a sideways orientation and a
# thumbnail; the colour profile comes from mona.png.
with_metadata() {
  convert "$data/mona.png" -resize 24x36 "$1"
  convert "$data/mona.png" -resize 8x12 -strip "${1%.*}-thumb.jpg"
  exiv2 -q -M"set Exif.Image.Make Corvid" -M"set Exif.Image.Orientation 6" \
    -M"set Exif.Photo.PixelXDimension 24" -M"set Exif.GPSInfo.GPSLatitude 48/1 51/1 2999/100" \
    -M"set Iptc.Application2.City Lyon" -M"set Xmp.tiff.Orientation 6" -M"set Xmp.dc.title a title" \
    -c "a comment" "$1"
  exiv2 -q -it "$1"
  rm "${1%.*}-thumb.jpg"
}
with_metadata "$out/mona-metadata.jpg"
with_metadata "$out/mona-metadata.png"
# HEIC and AVIF as heif-enc writes them (alpha in the AVIF), and one cut short.
m "$data/mona.png" -resize 24x36 "$out/heif-source.png"
heif-enc -o "$out/mona.heic" "$out/heif-source.png" >/dev/null
m "$data/baboon.jpg" -resize 24x24 -alpha set -channel A -evaluate set 50% +channel "$out/heif-source.png"
heif-enc -o "$out/baboon-alpha.avif" "$out/heif-source.png" >/dev/null
rm "$out/heif-source.png"
head -c 500 "$out/mona.heic" > "$out/mona-truncated.heic"
head -c 400 "$out/mona.jpg" > "$out/mona-truncated.jpg"
head -c 300 "$out/mona.png" > "$out/mona-truncated.png"
printf 'not a photo\n' > "$out/text.jpg"
# A colour profile that the reader leaves out before decoding.
cp "$data/srgb-profile.png" "$out/srgb-profile.png"
