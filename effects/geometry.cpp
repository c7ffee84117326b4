/*
 * Carries out quarter turns, the left-right mirror and crops on a photo, and maps sizes, points
 * and rectangles between the photo before and after such an edit. The forward point map holds the
 * geometry; the backward one runs it with the inverse edit on the edited size, except for a crop,
 * which just adds its corner back. Rectangles go through the point maps by two corners. The rest
 * scales a crop or a photo to another resolution. Nothing is kept between calls.
 */
#include "effects/geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

namespace fx {
namespace {

using Kind = GeometryEdit::Kind;

std::string SizeText(cv::Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

// The inverse of a turn or the mirror, as an edit of the photo after it.
GeometryEdit Undone(const GeometryEdit& edit) {
  switch (edit.kind) {
    case Kind::RotateLeft: return GeometryEdit::RotateRight();
    case Kind::RotateRight: return GeometryEdit::RotateLeft();
    default: return edit;  // the mirror is its own inverse; a crop is undone by hand
  }
}

}  // namespace

// Right and bottom ends are exclusive, so a crop may touch the photo's edge: in a photo 100 wide,
// x 60 with width 40 fits and width 41 does not. An empty rectangle never fits.
bool Fits(const GeometryEdit& edit, cv::Size photo) {
  if (edit.kind != Kind::Crop) return true;
  const cv::Rect& r = edit.crop;
  return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= photo.width &&
         r.y + r.height <= photo.height;
}

cv::Mat Apply(const GeometryEdit& edit, const cv::Mat& photo) {
  cv::Mat out;
  switch (edit.kind) {
    case Kind::RotateLeft: cv::rotate(photo, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case Kind::RotateRight: cv::rotate(photo, out, cv::ROTATE_90_CLOCKWISE); break;
    case Kind::Flip: cv::flip(photo, out, 1); break;
    case Kind::Crop: {
      if (!Fits(edit, photo.size())) {
        const cv::Rect& r = edit.crop;
        throw std::invalid_argument("the rectangle " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                    std::to_string(r.width) + "," + std::to_string(r.height) +
                                    " is not inside the photo, which is " + SizeText(photo.size()) + " pixels");
      }
      // A copy: the result must not hold the whole photo alive through a view.
      out = photo(edit.crop).clone();
      break;
    }
  }
  return out;
}

cv::Size SizeAfter(const GeometryEdit& edit, cv::Size before) {
  switch (edit.kind) {
    case Kind::RotateLeft:
    case Kind::RotateRight: return {before.height, before.width};
    case Kind::Flip: return before;
    case Kind::Crop: return edit.crop.size();
  }
  return before;
}

// Coordinates count pixel edges, not pixel indices, hence w - x and not w - 1 - x. Turning a 100 x
// 50 photo left takes its top right corner (100, 0) to (0, 0).
cv::Point2f PointAfter(const GeometryEdit& edit, cv::Size before, cv::Point2f p) {
  const float w = static_cast<float>(before.width), h = static_cast<float>(before.height);
  switch (edit.kind) {
    case Kind::RotateLeft: return {p.y, w - p.x};
    case Kind::RotateRight: return {h - p.y, p.x};
    case Kind::Flip: return {w - p.x, p.y};
    case Kind::Crop: return {p.x - static_cast<float>(edit.crop.x), p.y - static_cast<float>(edit.crop.y)};
  }
  return p;
}

// `before` is the size ahead of the edit, although `p` lies in the edited picture; the inverse
// edit needs the edited size, so it is worked out here.
cv::Point2f PointBefore(const GeometryEdit& edit, cv::Size before, cv::Point2f p) {
  if (edit.kind == Kind::Crop)
    return {p.x + static_cast<float>(edit.crop.x), p.y + static_cast<float>(edit.crop.y)};
  return PointAfter(Undone(edit), SizeAfter(edit, before), p);
}

cv::Rect RectAfter(const GeometryEdit& edit, cv::Size before, const cv::Rect& r) {
  // Two opposite corners carry the whole rectangle; cv::Rect puts them in order.
  const cv::Point2f a = PointAfter(edit, before, cv::Point2f(r.tl()));
  const cv::Point2f b = PointAfter(edit, before, cv::Point2f(r.br()));
  // Mirroring a photo 100 wide takes a rectangle from x 10 to 30 to corners at 90 and 70, which
  // become x 70, width 20.
  return cv::Rect(cv::Point(cvRound(a.x), cvRound(a.y)), cv::Point(cvRound(b.x), cvRound(b.y)));
}

cv::Rect RectBefore(const GeometryEdit& edit, cv::Size before, const cv::Rect& r) {
  const cv::Point2f a = PointBefore(edit, before, cv::Point2f(r.tl()));
  const cv::Point2f b = PointBefore(edit, before, cv::Point2f(r.br()));
  return cv::Rect(cv::Point(cvRound(a.x), cvRound(a.y)), cv::Point(cvRound(b.x), cvRound(b.y)));
}

// Rounds outwards, so that each picture pixel the crop touches is included: at scale 0.3, columns
// 10 to 25 become 3 to 7.5, and so 3 to 8.
cv::Rect CropAtScale(const cv::Rect& rect, cv::Size photo, cv::Size picture) {
  if (photo.width <= 0 || photo.height <= 0) return {};
  const double sx = static_cast<double>(picture.width) / photo.width;
  const double sy = static_cast<double>(picture.height) / photo.height;
  // A small tolerance so that a rectangle already on whole pixels there
  // (any crop at scale 1) is not grown by a rounding error.
  constexpr double kSlack = 1e-9;
  const int x0 = static_cast<int>(std::floor(rect.x * sx + kSlack));
  const int y0 = static_cast<int>(std::floor(rect.y * sy + kSlack));
  const int x1 = static_cast<int>(std::ceil((rect.x + rect.width) * sx - kSlack));
  const int y1 = static_cast<int>(std::ceil((rect.y + rect.height) * sy - kSlack));
  // At least one pixel each way before clipping; the result is still empty if that pixel lies
  // outside the picture.
  cv::Rect scaled(cv::Point(x0, y0), cv::Point(std::max(x1, x0 + 1), std::max(y1, y0 + 1)));
  return scaled & cv::Rect(cv::Point(), picture);
}

cv::Size SizeForLongSide(cv::Size photo, int longSide) {
  if (longSide <= 0) throw std::invalid_argument("the longest side must be at least 1 pixel");
  if (photo.width <= 0 || photo.height <= 0) return photo;
  const bool wide = photo.width >= photo.height;
  const int along = wide ? photo.width : photo.height, across = wide ? photo.height : photo.width;
  // Multiplied as double, since the int product could overflow. A 5000 x 2 photo brought to 1000
  // gives 0.4, raised to 1 so that no side vanishes.
  const int other = std::max(1, static_cast<int>(std::lround(static_cast<double>(across) * longSide / along)));
  return wide ? cv::Size(longSide, other) : cv::Size(other, longSide);
}

cv::Mat ResizedToLongSide(const cv::Mat& photo, int longSide) {
  const cv::Size size = SizeForLongSide(photo.size(), longSide);
  if (photo.empty() || size == photo.size()) return photo.clone();
  // Area averaging takes in all the pixels that shrink into one, where cubic would skip some and
  // alias.
  const bool reducing = size.width < photo.cols || size.height < photo.rows;
  cv::Mat out;
  cv::resize(photo, out, size, 0, 0, reducing ? cv::INTER_AREA : cv::INTER_CUBIC);
  return out;
}

}  // namespace fx
