#!/usr/bin/env bash
# Installs the built tree and runs both programs from there, as a user would.
#   check_install.sh destdir BUILD_DIR TEST_DATA_DIR WORK_DIR
#       cmake --install into WORK_DIR/root with a prefix of /opt/corvish-orlena
#   check_install.sh deb BUILD_DIR TEST_DATA_DIR WORK_DIR
#       cpack -G DEB, then the package's contents unpacked into WORK_DIR/root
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
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  stop_x_session
}
trap cleanup EXIT

model=shape_predictor_68_face_landmarks.dat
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
                   libopencv-highgui406 libopencv-videoio406 libopencv-photo406 libqt5widgets5; do
      check "the package depends on $package" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
    done
    # The model lies outside the package: the installed size stays small.
    check "the installed size does not count the model" test "$(dpkg-deb -f "$deb" Installed-Size)" -lt 20000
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
usr/lib/corvish-orlena/orlena-fx-face-swap.so
usr/lib/corvish-orlena/orlena-other-formats.so
usr/lib/corvish-orlena/$model
usr/share
usr/share/applications
usr/share/applications/corvish-orlena.desktop
usr/share/icons
usr/share/icons/hicolor
usr/share/icons/hicolor/128x128
usr/share/icons/hicolor/128x128/apps
usr/share/icons/hicolor/128x128/apps/corvish-orlena.png
LIST
    check "the package holds the programs, the codec and face swap modules, the model link, the desktop entry and the icon, nothing else" \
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

desktop=$tree/share/applications/corvish-orlena.desktop
desktop_has() { grep -qx "$1" "$desktop"; }
check "the desktop entry names the program" desktop_has 'Name=Corvish Orlena'
check "the desktop entry starts orlena" desktop_has 'Exec=orlena'
check "the desktop entry uses the installed icon" desktop_has 'Icon=corvish-orlena'
check "the desktop entry is in Graphics" \
  grep -qxE 'Categories=([^;]+;)*Graphics;([^;]+;)*' "$desktop"
check "the desktop entry is in Photography" grep -qxE 'Categories=([^;]+;)*Photography;([^;]+;)*' "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
fi

icon=$tree/share/icons/hicolor/128x128/apps/corvish-orlena.png
# PNG header: width and height at bytes 16 to 23, colour type at byte 25.
png_header() { od -An -tu1 -j16 -N10 "$icon" | tr -s ' ' | sed 's/^ //'; }
check "the icon is a 128 x 128 PNG with alpha (RGBA)" test "$(png_header)" = "0 0 0 128 0 0 0 128 8 6"

# --- orlena-fx, found on the PATH like any command ----------------------------------
export PATH=$tree/bin:$PATH
help_exits_0() { orlena-fx --help >"$work/help.txt"; }
check "orlena-fx --help exits 0" help_exits_0
check "orlena-fx --help prints the usage" grep -q '^Usage:' "$work/help.txt"
orlena-fx faceswap "$data/astronaut.png" "$work/swapped.png" --donor "$data/mona.png" 2>"$work/faceswap.err"
check "orlena-fx faceswap finds the model through the link and exits 0" test $? -eq 0 -a -s "$work/swapped.png"
"$build/bin/orlena-fx" faceswap "$data/astronaut.png" "$work/swapped-built.png" --donor "$data/mona.png" 2>/dev/null
check "the installed orlena-fx writes the same bytes as the built one" cmp -s "$work/swapped.png" "$work/swapped-built.png"
# Formats other than JPEG, PNG and BMP go through the module beside it.
tiff_round_trip() {
  orlena-fx dark "$data/mona.png" "$work/mona.tif" && orlena-fx dark "$work/mona.tif" "$work/mona-dark.png"
}
check "orlena-fx writes and reads TIFF through the installed codec module" tiff_round_trip
# The same executable without the model beside it cannot swap: the installed
# run above did find the model by its place.
mkdir -p "$work/lonely"
cp "$program_dir/orlena-fx" "$program_dir/orlena-fx-face-swap.so" "$work/lonely/"
"$work/lonely/orlena-fx" faceswap "$data/astronaut.png" "$work/lonely/out.png" --donor "$data/mona.png" 2>"$work/lonely/err.txt"
check "without the model beside it orlena-fx says so and exits 1" \
  test $? -eq 1 -a -n "$(grep "$model" "$work/lonely/err.txt")"
"$work/lonely/orlena-fx" dark "$work/mona.tif" "$work/lonely/out.png" 2>"$work/lonely/err.txt"
check "without the codec module beside it orlena-fx refuses a TIFF, saying why" \
  test $? -eq 1 -a -n "$(grep 'module cannot be loaded' "$work/lonely/err.txt")"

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
finish
