#pragma once
// The geometric edits: a quarter turn either way, a mirror left to right, a
// crop, and the longest-side resize of a saved copy. The turns, the mirror
// and the crop move pixels and never resample them, so a photo turned four
// times, or mirrored twice, is the photo again byte for byte.
//
// Beside each edit is its mapping of points and rectangles from the photo
// before it to the photo after it and back, so that what was placed on the
// photo before the edit (a mosaic stroke, a face's landmarks) stays on its
// place. Points are continuous: a W x H photo spans [0, W] x [0, H] and pixel
// (c, r) covers [c, c + 1) x [r, r + 1), so a pixel's centre maps onto the
// centre of the pixel it moves to, and a rectangle's corners onto corners.
#include <opencv2/core.hpp>

namespace fx {

struct GeometryEdit {
  enum class Kind { RotateLeft, RotateRight, Flip, Crop };
  Kind kind;
  cv::Rect crop;  // for Crop: the part of the photo kept, in its pixels

  static GeometryEdit RotateLeft() { return {Kind::RotateLeft, {}}; }
  static GeometryEdit RotateRight() { return {Kind::RotateRight, {}}; }
  static GeometryEdit Flip() { return {Kind::Flip, {}}; }
  static GeometryEdit Crop(const cv::Rect& rect) { return {Kind::Crop, rect}; }
};

// Whether the edit can be made on a photo of that size: a crop must be a
// non-empty rectangle inside it; the others always can.
bool Fits(const GeometryEdit& edit, cv::Size photo);

// The photo with the edit made, in pixels of its own (the photo is left
// alone). Any depth and number of channels. A crop that does not fit throws
// std::invalid_argument, naming the photo's size.
cv::Mat Apply(const GeometryEdit& edit, const cv::Mat& photo);

// The size of a photo of size `before` once the edit is made.
cv::Size SizeAfter(const GeometryEdit& edit, cv::Size before);

// Where a point of the photo before the edit lies on the photo after it,
// and back. A point cropped away maps outside the result.
cv::Point2f PointAfter(const GeometryEdit& edit, cv::Size before, cv::Point2f p);
cv::Point2f PointBefore(const GeometryEdit& edit, cv::Size before, cv::Point2f p);

// The same for a rectangle of whole pixels: exactly the pixels it covered.
cv::Rect RectAfter(const GeometryEdit& edit, cv::Size before, const cv::Rect& r);
cv::Rect RectBefore(const GeometryEdit& edit, cv::Size before, const cv::Rect& r);

// The crop `rect` of a photo of size `photo` on a copy of it scaled to
// `picture` (the fitted picture, say): the smallest rectangle of whole
// pixels that covers it there, inside the picture.
cv::Rect CropAtScale(const cv::Rect& rect, cv::Size photo, cv::Size picture);

// The size of a photo whose longest side becomes `longSide`, the other side
// in proportion (rounded, at least 1). `longSide` must be positive.
cv::Size SizeForLongSide(cv::Size photo, int longSide);

// The photo scaled so that its longest side is `longSide`: averaged over
// each new pixel's area when reducing (no aliasing in fine detail),
// interpolated when enlarging, a copy when it already has that size.
cv::Mat ResizedToLongSide(const cv::Mat& photo, int longSide);

}  // namespace fx
