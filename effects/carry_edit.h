#pragma once
// Making an edit seen on a small copy of a photo again on the photo itself,
// at its own size: the window edits a copy fitted to the screen, and "Save"
// writes the photo with its own detail and the look the user saw.
#include <opencv2/core.hpp>
#include <vector>

namespace fx {

// `edited` is what an edit made of `small`, a scaled copy of `full`
// (mostly a scaled-down one).
// Returns the same edit made on `full`, of `edited`'s type at `full`'s size:
//
//   out = up(a) * full + up(edited - a * small)
//
// where up() enlarges with cv::resize's cubic (INTER_CUBIC: enlarged, then
// scaled down again, it gives the small picture back with less blur than
// linear) and `a` is the edit's local slope: a least-squares fit of
// `edited` against `small` in a small window around each pixel, per channel
// (against grey when the edit made a colour picture grey), as the guided
// filter fits it (He and Sun's fast guided filter upsamples so), leaning on
// the slope of a wider window where the small one is nearly flat: the
// photo's fine print may be there though the fitted copy missed it. That
// is up(edited) + up(a) * (full - up(small)) but for how `a` varies across
// one small pixel, with two small maps to enlarge instead of three. The
// picture keeps the edit's look, since the small picture is the base, and
// gets back the detail finer than its pixels as far as the edit let detail
// through: all of it where the edit kept the picture (a = 1), none where it
// flattened it (a = 0). Equal sizes give `edited` itself; a `full` no larger
// than `small` either way (an edit seen on a picture larger than the photo)
// gets `edited` shrunk to its size by area. `small` and `full` are 8-bit
// with one or three channels alike; `edited` is 8-bit with one or three
// channels.
cv::Mat CarryEdit(const cv::Mat& small, const cv::Mat& edited, const cv::Mat& full);

// The part at `at` of what CarryEdit makes for a `full` of size `whole`,
// byte for byte, given only that part of `full` (`part`): the fit is made
// on the small pictures, and each pixel carried reads its own pixel alone.
cv::Mat CarryEditPart(const cv::Mat& small, const cv::Mat& edited, const cv::Mat& part, const cv::Rect& at,
                      cv::Size whole);

// Paints brush squares `squares` of `tiles`, a mosaic made of a scaled-down
// copy of `canvas`, onto `canvas`: the squares and their cells enlarged to
// the canvas's size, each cell of one colour as in the small mosaic (the
// pixel mapping of cv::resize's INTER_NEAREST). The same as painting them
// one at a time, but each canvas pixel is written once however many squares
// cover it. `tiles` and `canvas` have the same type; anything else leaves
// `canvas` alone.
void PaintMosaicEnlarged(cv::Mat& canvas, const cv::Mat& tiles, const std::vector<cv::Rect>& squares);
// The same on `part`, the part at `at` of a canvas of size `whole`.
void PaintMosaicEnlargedPart(cv::Mat& part, cv::Point at, cv::Size whole, const cv::Mat& tiles,
                             const std::vector<cv::Rect>& squares);

}  // namespace fx
