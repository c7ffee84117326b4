#!/usr/bin/env bash
# Installs the built tree and runs both programs from there, as a user would.
#   check_install.sh destdir BUILD_DIR TEST_DATA_DIR WORK_DIR
#       cmake --install into WORK_DIR/root with a prefix of /opt/corvish-orlena
#   check_install.sh deb BUILD_DIR TEST_DATA_DIR WORK_DIR
#       cpack -G DEB, then the package's contents unpacked into WORK_DIR/root
# ORLENA_APP_ID and ORLENA_VERSION in the environment give the desktop id and
# the project's version. The desktop files, the manual pages and the package
# are checked by their ecosystems' own tools: desktop-file-validate,
# appstreamcli, man and lintian.
set -uo pipefail
mode=$1
build=$2
data=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../e2e/x_session.sh
source "$here/../e2e/x_session.sh"

rm -rf "$work"
mkdir -p "$work"
root=$work/root
app=""
# shellcheck source-path=SCRIPTDIR source=../e2e/tally.sh
source "$here/../e2e/tally.sh"
trap end_session EXIT

model=shape_predictor_68_face_landmarks.dat
id=${ORLENA_APP_ID:?}
version=${ORLENA_VERSION:?}
icon_sizes=(16 22 24 32 48 64 128 256)
# Runs a command and passes when it succeeds without a word on stdout or
# stderr; shows what it said otherwise.
silent() {
  local said
  said=$("$@" 2>&1)
  local status=$?
  [ -z "$said" ] || printf '%s\n' "$said" | sed 's/^/    /'
  [ "$status" -eq 0 ] && [ -z "$said" ]
}
case "$mode" in
  destdir)
    prefix=/opt/corvish-orlena
    if DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
      pass "cmake --install into a DESTDIR"
    else
      cat "$work/install.log"; fail "cmake --install into a DESTDIR"; finish
    fi
    # Outside /usr the model link points at Debian's file itself.
    check "the model link is absolute outside /usr" \
      test "$(readlink "$root$prefix/lib/corvish-orlena/$model")" = "/usr/share/dlib/$model"
    ;;
  deb)
    prefix=/usr
    if (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
      pass "cpack -G DEB"
    else
      cat "$work/cpack.log"; fail "cpack -G DEB"; finish
    fi
    deb=$(ls "$work"/package/corvish-orlena_*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || { fail "the package file is there"; finish; }
    dpkg-deb -f "$deb" Package Depends Installed-Size | tee "$work/control.txt"
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libdlib-data libdlib19.1 libopencv-core406 libopencv-imgcodecs406 \
                   libopencv-highgui406 libopencv-videoio406 libopencv-photo406 libqt5widgets5 libheif1; do
      check "the package depends on $package" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
    done
    # The model lies outside the package: the installed size stays small.
    check "the installed size does not count the model" test "$(dpkg-deb -f "$deb" Installed-Size)" -lt 20000
    check "the package's version is the project's" test "$(dpkg-deb -f "$deb" Version)" = "$version"
    # Errors and warnings fail; other informational tags do not.
    lintian_clean() {
      lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>"$work/lintian.err"
      local status=$?
      cat "$work/lintian.txt"
      [ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' "$work/lintian.txt"
    }
    check "lintian finds no error and no warning in the package" lintian_clean
    # Built and stripped as Debian builds its own packages: even the
    # informational and pedantic notes name no hardening flag missing from a
    # program or module (stack protector, checked functions, PIE, RELRO,
    # BIND_NOW) and no section left that only says how a file was built.
    lintian_hardened() {
      lintian -I --pedantic --tag-display-limit 0 "$deb" >"$work/lintian-pedantic.txt" 2>&1
      ! grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian-pedantic.txt"
    }
    check "lintian -I --pedantic notes no missing hardening and no unneeded section" lintian_hardened
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | sort >"$work/contents.txt"
    cat >"$work/expected.txt" <<LIST
usr
usr/bin
usr/bin/orlena
usr/bin/orlena-fx
usr/lib
usr/lib/corvish-orlena
usr/lib/corvish-orlena/orlena
usr/lib/corvish-orlena/orlena-fx
usr/lib/corvish-orlena/modules
usr/lib/corvish-orlena/modules/orlena-fx-face-swap.so
usr/lib/corvish-orlena/modules/orlena-fx-trash.so
usr/lib/corvish-orlena/modules/orlena-metadata.so
usr/lib/corvish-orlena/modules/orlena-other-formats.so
usr/lib/corvish-orlena/$model
usr/share
usr/share/applications
usr/share/applications/$id.desktop
usr/share/doc
usr/share/doc/corvish-orlena
usr/share/doc/corvish-orlena/changelog.gz
usr/share/doc/corvish-orlena/copyright
usr/share/icons
usr/share/icons/hicolor
usr/share/icons/hicolor/scalable
usr/share/icons/hicolor/scalable/apps
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man
usr/share/man/man1
usr/share/man/man1/orlena-fx.1.gz
usr/share/man/man1/orlena.1.gz
usr/share/metainfo
usr/share/metainfo/$id.metainfo.xml
LIST
    for size in "${icon_sizes[@]}"; do
      dir=usr/share/icons/hicolor/${size}x$size
      printf '%s\n' "$dir" "$dir/apps" "$dir/apps/$id.png" >>"$work/expected.txt"
    done
    LC_ALL=C sort -o "$work/expected.txt" "$work/expected.txt"
    LC_ALL=C sort -o "$work/contents.txt" "$work/contents.txt"
    check "the package holds the programs, the codec, face swap and trash modules, the model link, the desktop files, the manual pages and the documents, nothing else" \
      diff "$work/expected.txt" "$work/contents.txt"
    dpkg-deb -x "$deb" "$root"
    # Inside /usr the link is relative; libdlib-data would fill it in. Here
    # the machine's own copy stands in for it inside the unpacked root.
    check "the model link is relative inside /usr" \
      test "$(readlink "$root/usr/lib/corvish-orlena/$model")" = "../../share/dlib/$model"
    ln -s /usr/share/dlib "$root/usr/share/dlib"
    ;;
  *)
    echo "unknown mode $mode"; exit 2 ;;
esac

tree=$root$prefix
program_dir=$tree/lib/corvish-orlena

# --- Layout -------------------------------------------------------------------
for program in orlena orlena-fx; do
  check "bin/$program is a link to the program's folder" \
    test -L "$tree/bin/$program" -a "$(readlink -f "$tree/bin/$program")" = "$(readlink -f "$program_dir/$program")"
  check "$program is executable" test -x "$program_dir/$program"
done
check "the landmark model is beside the executables" test -s "$program_dir/$model"

# --- Desktop integration ------------------------------------------------------
desktop=$tree/share/applications/$id.desktop
desktop_has() { grep -qx "$1" "$desktop"; }
check "the desktop entry names the program" desktop_has 'Name=Corvish Orlena'
check "the desktop entry starts orlena with the photo it is given" desktop_has 'Exec=orlena %f'
check "the desktop entry uses the installed icon" desktop_has "Icon=$id"
check "the desktop entry is in Graphics" \
  grep -qxE 'Categories=([^;]+;)*Graphics;([^;]+;)*' "$desktop"
check "the desktop entry is in Photography" grep -qxE 'Categories=([^;]+;)*Photography;([^;]+;)*' "$desktop"
for type in image/jpeg image/png image/bmp; do
  check "the desktop entry opens $type" grep -qxE "MimeType=([^;]+;)*${type//\//\\/};([^;]+;)*" "$desktop"
done
check "desktop-file-validate accepts the entry without a remark" silent desktop-file-validate "$desktop"

metainfo=$tree/share/metainfo/$id.metainfo.xml
# The file, then the tree as a whole: the metainfo with the desktop entry it
# launches. Pedantic notes (an id with capitals, as desktop ids have) are
# not shown; errors and warnings fail.
appstream_clean() {
  appstreamcli "$@" >"$work/appstream.txt" 2>&1
  local status=$?
  cat "$work/appstream.txt"
  [ "$status" -eq 0 ] && ! grep -qE '^ *[EW]: ' "$work/appstream.txt"
}
check "appstreamcli validates the metainfo" appstream_clean validate --no-net "$metainfo"
check "appstreamcli validates the metainfo with its desktop entry" appstream_clean validate-tree --no-net "$tree"
newest_release() { grep -oE '<release version="[^"]+"' "$metainfo" | head -1 | cut -d'"' -f2; }
check "the metainfo's newest release is the project's version" test "$(newest_release)" = "$version"
for type in image/jpeg image/png image/bmp; do
  check "the metainfo lists $type" grep -q "<mediatype>$type</mediatype>" "$metainfo"
done

# PNG header: width and height at bytes 16 to 23, bit depth and colour type
# at bytes 24 and 25.
png_header() { od -An -tu1 -j16 -N10 "$1" | tr -s ' ' | sed 's/^ //;s/ $//'; }
for size in "${icon_sizes[@]}"; do
  side="0 0 $((size >> 8)) $((size & 255))"
  check "the $size x $size icon is a PNG of that size with alpha (RGBA)" \
    test "$(png_header "$tree/share/icons/hicolor/${size}x$size/apps/$id.png")" = "$side $side 8 6"
done
check "the scalable icon is an SVG" grep -q '<svg' "$tree/share/icons/hicolor/scalable/apps/$id.svg"

# --- Manual pages and documents ------------------------------------------------
man1=$tree/share/man/man1
# What lintian does: groff must have no word to say about the page, at the
# usual width.
render() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" >/dev/null; }
# gzip's header: flags (no name), time stamp 0, then 2 for best compression.
gzip_9n() { test "$(od -An -tu1 -j3 -N6 "$1" | tr -s ' ')" = " 0 0 0 0 0 2"; }
for page in orlena orlena-fx; do
  check "$page(1) is compressed with gzip -9n" gzip_9n "$man1/$page.1.gz"
  check "$page(1) renders without warnings" silent render "$man1/$page.1.gz"
done
check "the changelog's newest entry is the project's version" \
  test "$(zcat "$tree/share/doc/corvish-orlena/changelog.gz" | head -1)" = "corvish-orlena ($version) unstable; urgency=medium"
check "the copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$tree/share/doc/corvish-orlena/copyright"

# --- orlena-fx, found on the PATH like any command ----------------------------------
export PATH=$tree/bin:$PATH
help_exits_0() { orlena-fx --help >"$work/help.txt"; }
check "orlena-fx --help exits 0" help_exits_0
check "orlena-fx --help prints the usage" grep -q '^Usage:' "$work/help.txt"
check "orlena-fx --version gives the project's version" test "$(orlena-fx --version)" = "orlena-fx $version"
# The manual page's lists come from the table the programs read: every
# effect of --help is an entry of its EFFECTS (alone or among the filters),
# and every option of --help is in it.
zcat "$man1/orlena-fx.1.gz" | sed 's/\\-/-/g' >"$work/orlena-fx.1"
# An entry's tag is one command (".B smooth --skin-only") or a list of them
# (".BR lomo ", " sketch ...").
awk '/^\.SH / {on = $2 == "EFFECTS"; next}
     on && prev == ".TP" {
       if ($1 == ".BR") { gsub(/"[^"]*"/, " "); for (i = 2; i <= NF; ++i) print $i }
       else { $1 = ""; sub(/^ /, ""); print }
     }
     {prev = $0}' "$work/orlena-fx.1" >"$work/man-effects.txt"
awk '/^Effects:/ {on = 1; next} /^$/ {on = 0} on {sub(/^  /, ""); sub(/  .*/, ""); print}' "$work/help.txt" \
  >"$work/help-effect-names.txt"
check "orlena-fx(1) has an entry for each effect of --help, and only those" \
  test "$(sort "$work/man-effects.txt")" = "$(sort "$work/help-effect-names.txt")"
cp "$work/help-effect-names.txt" "$work/help-effects.txt"
grep -oE '^  --[a-z-]+' "$work/help.txt" | tr -d ' ' >>"$work/help-effects.txt"
check "--help lists effects and options" test "$(wc -l <"$work/help-effects.txt")" -ge 10
while read -r word; do
  check "orlena-fx(1) describes $word" grep -qw -- "$word" "$work/orlena-fx.1"
done <"$work/help-effects.txt"
orlena-fx faceswap "$data/astronaut.png" "$work/swapped.png" --donor "$data/mona.png" 2>"$work/faceswap.err"
check "orlena-fx faceswap finds the model through the link and exits 0" test $? -eq 0 -a -s "$work/swapped.png"
"$build/bin/orlena-fx" faceswap "$data/astronaut.png" "$work/swapped-built.png" --donor "$data/mona.png" 2>/dev/null
check "the installed orlena-fx writes the same bytes as the built one" cmp -s "$work/swapped.png" "$work/swapped-built.png"
# Formats other than JPEG, PNG and BMP go through the module beside it.
tiff_round_trip() {
  orlena-fx dark "$data/mona.png" "$work/mona.tif" && orlena-fx dark "$work/mona.tif" "$work/mona-dark.png"
}
check "orlena-fx writes and reads TIFF through the installed codec module" tiff_round_trip
# An output over its own input sends the input to the Trash through the
# installed trash module (a home of its own, so the real one is untouched).
trash_over_input() {
  cp "$data/mona.png" "$work/over.png" &&
    HOME="$work/trash-home" XDG_DATA_HOME="$work/trash-home/data" orlena-fx sketch "$work/over.png" "$work/over.png" &&
    cmp -s "$data/mona.png" "$work/trash-home/data/Trash/files/over.png" && ! cmp -s "$data/mona.png" "$work/over.png"
}
check "orlena-fx over its own input keeps the original in the Trash through the installed module" trash_over_input
# The same executable without the model beside it cannot swap: the installed
# run above did find the model by its place.
mkdir -p "$work/lonely/modules"
cp "$program_dir/orlena-fx" "$work/lonely/"
cp "$program_dir/modules/orlena-fx-face-swap.so" "$work/lonely/modules/"
"$work/lonely/orlena-fx" faceswap "$data/astronaut.png" "$work/lonely/out.png" --donor "$data/mona.png" 2>"$work/lonely/err.txt"
check "without the model beside it orlena-fx says so and exits 1" \
  test $? -eq 1 -a -n "$(grep "$model" "$work/lonely/err.txt")"
"$work/lonely/orlena-fx" dark "$work/mona.tif" "$work/lonely/out.png" 2>"$work/lonely/err.txt"
check "without the codec module beside it orlena-fx refuses a TIFF, saying why" \
  test $? -eq 1 -a -n "$(grep 'module cannot be loaded' "$work/lonely/err.txt")"
"$work/lonely/orlena-fx" dark "$data/mona.png" "$work/lonely/out.png" 2>"$work/lonely/err.txt"
check "without the metadata module beside it orlena-fx writes the photo and says its metadata is not kept" \
  test $? -eq 0 -a -s "$work/lonely/out.png" -a -n "$(grep 'metadata module cannot be loaded' "$work/lonely/err.txt")"
cp "$data/mona.png" "$work/lonely/over.png"
"$work/lonely/orlena-fx" dark "$work/lonely/over.png" "$work/lonely/over.png" 2>"$work/lonely/err.txt"
check "without the trash module beside it orlena-fx replaces its own input as asked and says so" \
  test $? -eq 0 -a -n "$(grep "is replaced: no trash can take it (the trash module cannot be loaded" "$work/lonely/err.txt")"

# --- orlena, on a real X server -------------------------------------------------
start_x_session "$work/x" || { fail "an X server with openbox starts"; finish; }
cd "$work" || finish
orlena >"$work/orlena.out" 2>"$work/orlena.err" &
app=$!
main=$(wait_for_window '^Corvish Orlena$' 20)
check "the installed orlena opens its main window" test -n "$main"
if [ -n "$main" ]; then
  sleep 1
  screenshot "$work/orlena.png"
  check "the window carries the 128 x 128 icon" grep -q 'Icon (128 x 128)' <(xprop -id "$main" _NET_WM_ICON)
  xdotool windowactivate --sync "$main" key Escape
fi
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  fail "Escape ends the installed orlena"
else
  wait "$app"
  status=$?
  app=""
  check "the installed orlena ends with status 0 (it was $status)" test "$status" -eq 0
fi

# --- "Open With": xdg-open a PNG whose default program is ours --------------
# A scratch XDG configuration makes our entry the default for PNG, as a file
# manager's "Always open with" does; xdg-open then runs its Exec line.
xdg=$work/xdg
mkdir -p "$xdg/config" "$xdg/data/applications"
cp "$tree/share/applications/$id.desktop" "$xdg/data/applications/"
cp "$data/mona.png" "$work/opened-by-xdg-open.png"
export XDG_CONFIG_HOME=$xdg/config XDG_DATA_HOME=$xdg/data XDG_DATA_DIRS=$xdg/data:/usr/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
xdg-mime default "$id.desktop" image/png
check "our entry is the default for PNG" test "$(xdg-mime query default image/png)" = "$id.desktop"
xdg-open "$work/opened-by-xdg-open.png" >"$work/xdg-open.out" 2>&1 &
main=$(wait_for_window '^Corvish Orlena$' 20)
check "xdg-open starts orlena for the photo" test -n "$main"
check "orlena was given the photo" pgrep -f "orlena .*opened-by-xdg-open.png"
if [ -n "$main" ]; then
  # The photo shows: the window differs from the empty one above by at least
  # the painting's 500 x 756 pixels, less what its own lavender shares.
  shown() {
    sleep 0.5
    screenshot "$work/opened.png"
    local differ
    differ=$(compare -metric AE -fuzz 3% "$work/orlena.png" "$work/opened.png" null: 2>&1 || true)
    # compare may print the count as 1.3e+06.
    awk -v n="$differ" 'BEGIN { exit !(n + 0 > 250000) }'
  }
  opened=false
  for _ in $(seq 20); do shown && { opened=true; break; }; done
  check "the window shows the photo xdg-open was given" $opened
  xdotool windowactivate --sync "$main" key Escape
  wait_for_no_window '^Corvish Orlena$' 10 || true
fi
finish
