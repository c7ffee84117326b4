#!/bin/sh
# orlena-fx opens the metadata module, and Exiv2 with it, for a photo that
# carries metadata and for no other: the dynamic loader says what it opens.
fx=$1 corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
loaded() {  # loaded LIBRARY PHOTO
  LD_DEBUG=files "$fx" dark "$2" "$work/out.jpg" 2>"$work/log" || { echo "orlena-fx failed on $2"; status=1; }
  grep -q "$1" "$work/log"
}
for library in orlena-metadata.so libexiv2; do
  if loaded "$library" "$corpus/mona.jpg"; then
    echo "$library was opened for mona.jpg, which carries no metadata"
    status=1
  fi
  if ! loaded "$library" "$corpus/mona-metadata.jpg"; then
    echo "$library was not opened for mona-metadata.jpg"
    status=1
  fi
done
exit $status
