#pragma once
// The mosaic brush's pure parts: the pixelated copy of an image, the square
// under the pointer and the squares along a drag, and copying a square from
// the mosaic onto a canvas.
#include <opencv2/core.hpp>
#include <vector>

namespace fx {

// The window's mosaic: the side of a cell in pixels, and the half-width of
// the square the brush paints. Equal today, but two different things.
inline constexpr int kMosaicCellSize = 20;
inline constexpr int kMosaicBrushHalfWidth = 20;

// out = src pixelated into a x a cells anchored at the top-left corner, each
// filled with one pixel picked inside it (edge cells may pick from the
// replicated bottom/right border). The picks come from a fresh default
// cv::RNG, so equal sizes give equal patterns. src is 8-bit with 1 to 4
// channels; a one-channel cell takes the picked pixel's grey value. out gets
// pixels of its own; an empty src or a <= 0 gives an empty out.
void MakeMosaic(cv::Mat src, cv::Mat& out, int a);

// The brush square of half-width e around (x, y), cut to a cols x rows image.
// Empty when the point lies outside; x == cols or y == rows still counts.
cv::Rect MosaicBrushRect(int x, int y, int cols, int rows, int e);

// The brush squares a drag from `from` to `to` passes over: MosaicBrushRect
// at every pixel of the straight line between them, one pixel apart along
// the longer axis, as if the pointer had been reported at each. Mouse
// events come tens of pixels apart in a fast drag; squares only at the
// events would leave stripes of photo between them. `from`'s own square
// is not included (the event there painted it), `to`'s is; points outside
// the image give no square, so a drag that leaves the image is painted up
// to its edge. Equal neighbours (cut at a narrow image's edges) come once.
std::vector<cv::Rect> MosaicBrushPath(cv::Point from, cv::Point to, int cols, int rows, int e);

// Copies rectangle r of tiles onto the same rectangle of canvas. Parts of r
// outside either image are left out; nothing happens for an empty r or when
// the two images differ in type.
void PaintMosaic(cv::Mat& canvas, const cv::Mat& tiles, const cv::Rect& r);

}  // namespace fx
