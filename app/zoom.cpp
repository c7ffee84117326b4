/*
 * Steps the zoom along a ladder of scales, works out which pixels of a zoomed photo the picture
 * area shows, and draws them. The geometry starts from Zoomed(), the photo's size at the scale in
 * whole pixels; Shown() and Clamped() keep the view inside it, and the drawing maps shown pixels
 * back through the same sizes. Sources smaller than the zoomed photo are sampled pixel by pixel,
 * larger ones averaged. ShowZoomed draws a picture of the whole photo; ShowZoomedPart then lays a
 * full-size part over that result, so both must use the same view.
 */
#include "app/zoom.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

constexpr int kLadder[] = {25, 33, 50, 67, 100, 150, 200, 300, 400, 600, 800};
// A rung this close to the fit is the fit.
constexpr double kSameScale = 0.005;

// The rungs as scales, the fit among them, lowest first.
std::vector<double> Rungs(double fitScale) {
  std::vector<double> rungs;
  // With the fit at 0.498 the 50 % rung is left out, or a step could go between two scales that
  // look alike.
  for (int percent : kLadder)
    if (std::abs(percent / 100.0 - fitScale) > kSameScale) rungs.push_back(percent / 100.0);
  rungs.push_back(fitScale);
  std::sort(rungs.begin(), rungs.end());
  return rungs;
}

Zoom ZoomOf(double scale, double fitScale) {
  // Rungs leaves no other rung within kSameScale of the fit, so half of that is enough to
  // recognise it.
  if (std::abs(scale - fitScale) <= kSameScale / 2) return Zoom::Fit();
  return Zoom::Percent(static_cast<int>(std::lround(scale * 100)));
}

}  // namespace

Zoom Zoom::In(double fitScale) const {
  const double now = Scale(fitScale);
  // The margin keeps a rung equal to the present scale from counting as the next: from 100 % the
  // step goes to 150 %, and from a fit of 0.42 to 50 %.
  for (double rung : Rungs(fitScale))
    if (rung > now + kSameScale / 2) return ZoomOf(rung, fitScale);
  return *this;
}

Zoom Zoom::Out(double fitScale) const {
  const std::vector<double> rungs = Rungs(fitScale);
  const double now = Scale(fitScale);
  for (auto rung = rungs.rbegin(); rung != rungs.rend(); ++rung)
    if (*rung < now - kSameScale / 2) return ZoomOf(*rung, fitScale);
  return *this;
}

std::string Zoom::Name(double fitScale) const {
  const std::string percent = std::to_string(std::lround(Scale(fitScale) * 100)) + " %";
  return IsFit() ? "Fit (" + percent + ")" : percent;
}

cv::Size ZoomedView::Zoomed() const {
  // At least one pixel a side, since the mappings below divide by these sizes: a side of 1 pixel
  // at 25 % would round to 0.
  return {std::max(1, static_cast<int>(std::lround(photo.width * scale))),
          std::max(1, static_cast<int>(std::lround(photo.height * scale)))};
}

cv::Size ZoomedView::Shown() const {
  const cv::Size zoomed = Zoomed();
  return {std::min(zoomed.width, area.width), std::min(zoomed.height, area.height)};
}

cv::Point ZoomedView::Clamped(cv::Point wanted) const {
  const cv::Size zoomed = Zoomed();
  const cv::Size shown = Shown();
  // Shown() is never larger than Zoomed(), so the upper bounds are not negative, as std::clamp
  // needs. A side that fits in the area whole has a pan of 0.
  return {std::clamp(wanted.x, 0, zoomed.width - shown.width), std::clamp(wanted.y, 0, zoomed.height - shown.height)};
}

cv::Point ZoomedView::ToFitted(cv::Point point) const {
  const cv::Size zoomed = Zoomed();
  // Floor, not a cast, so that a point just left of the picture gives -1 and not 0. With a pan of
  // 100, a point at 20 and 800 fitted pixels for 4000 zoomed, the result is 120 * 800 / 4000 = 24.
  return {static_cast<int>(std::floor((pan.x + point.x) * static_cast<double>(fitted.width) / zoomed.width)),
          static_cast<int>(std::floor((pan.y + point.y) * static_cast<double>(fitted.height) / zoomed.height))};
}

PhotoOnView ZoomedView::OnView() const {
  // The zoomed size is rounded to whole pixels, so each axis has its own scale.
  const cv::Size zoomed = Zoomed();
  return {static_cast<double>(zoomed.width) / photo.width, static_cast<double>(zoomed.height) / photo.height,
          cv::Point2d(pan)};
}

cv::Rect ZoomedView::ShownOfPhoto() const {
  const cv::Size zoomed = Zoomed();
  const cv::Size shown = Shown();
  const cv::Point pan = Clamped(this->pan);
  // The start rounds down and the end up, so pixels cut by the view's edge count. For 1000 photo
  // pixels zoomed to 1500, a pan of 100 and 300 shown, the range is 66 to 267. The product needs
  // 64 bits: a side of 20000 at 800 % gives up to 3.2 billion.
  const auto first = [](int at, int zoomedSide, int photoSide) {
    return static_cast<int>(static_cast<long long>(at) * photoSide / zoomedSide);
  };
  const auto end = [](int at, int zoomedSide, int photoSide) {
    return std::min(photoSide,
                    static_cast<int>((static_cast<long long>(at) * photoSide + zoomedSide - 1) / zoomedSide));
  };
  const int x0 = first(pan.x, zoomed.width, photo.width), y0 = first(pan.y, zoomed.height, photo.height);
  const int x1 = std::max(x0 + 1, end(pan.x + shown.width, zoomed.width, photo.width));
  const int y1 = std::max(y0 + 1, end(pan.y + shown.height, zoomed.height, photo.height));
  return cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(cv::Point(), photo);
}

cv::Point ZoomedView::PanKeeping(cv::Point anchor, const ZoomedView& next) const {
  const cv::Size from = Zoomed();
  const cv::Size to = next.Zoomed();
  // Works from the middle of the anchor's pixel, hence the halves. Going from 1000 to 3000 wide
  // with a pan of 100 and the anchor at 200, the new pan is 300.5 * 3 - 200.5 = 701. Clamping may
  // still shift the point near the photo's edges.
  const double x = (pan.x + anchor.x + 0.5) * to.width / from.width - anchor.x - 0.5;
  const double y = (pan.y + anchor.y + 0.5) * to.height / from.height - anchor.y - 0.5;
  return next.Clamped({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
}

namespace {

// For each of `count` shown pixels from `first` on, the source pixel under
// it: the zoomed photo's `zoomed` pixels over the source's `source`.
std::vector<int> SourceIndices(int first, int count, int zoomed, int source) {
  std::vector<int> indices(count);
  // The indices rise or repeat, which RunWithin relies on: 100 source pixels zoomed to 300 give 1,
  // 1, 2, 2 for shown pixels 4 to 7.
  for (int i = 0; i < count; ++i)
    indices[i] = std::min(source - 1, static_cast<int>(static_cast<long long>(first + i) * source / zoomed));
  return indices;
}

// Shown pixels [x0, x1) x [y0, y1) of `out` from the source pixels the
// indices name, less `at` (where `source` lies in the picture indexed).
template <class Pixel>
void SampleNearest(const cv::Mat& source, cv::Point at, const std::vector<int>& cols, const std::vector<int>& rows,
                   const cv::Rect& over, cv::Mat& out) {
  for (int y = over.y; y < over.y + over.height; ++y) {
    // `over` must name only rows and columns that `source` holds, as nothing here checks the index
    // once `at` is taken off.
    const Pixel* from = source.ptr<Pixel>(rows[y] - at.y);
    Pixel* to = out.ptr<Pixel>(y);
    for (int x = over.x; x < over.x + over.width; ++x) to[x] = from[cols[x] - at.x];
  }
}

bool Sample(const cv::Mat& source, cv::Point at, const std::vector<int>& cols, const std::vector<int>& rows,
            const cv::Rect& over, cv::Mat& out) {
  // Chosen by bytes per pixel, as pixels are only copied. `out` must have the source's type; for
  // other sizes it is left untouched and the caller has to manage.
  switch (source.elemSize()) {
    case 1: SampleNearest<uchar>(source, at, cols, rows, over, out); return true;
    case 3: SampleNearest<cv::Vec3b>(source, at, cols, rows, over, out); return true;
    case 4: SampleNearest<cv::Vec4b>(source, at, cols, rows, over, out); return true;
    default: return false;
  }
}

// Shrunk: the part of a source of `source` pixels under the view, which is
// averaged down.
cv::Rect AveragedUnder(const ZoomedView& view, cv::Size source) {
  const cv::Size zoomed = view.Zoomed();
  const cv::Size shown = view.Shown();
  const cv::Point pan = view.Clamped(view.pan);
  // Both ends round down here, unlike in ShownOfPhoto. For the photo's own size the result
  // therefore lies within that rectangle, and a part that covers the one covers the other.
  const auto from = [](int at, int zoomedSide, int sourceSide) {
    return static_cast<int>(static_cast<long long>(at) * sourceSide / zoomedSide);
  };
  const int x0 = from(pan.x, zoomed.width, source.width);
  const int y0 = from(pan.y, zoomed.height, source.height);
  const int x1 = std::max(x0 + 1, from(pan.x + shown.width, zoomed.width, source.width));
  const int y1 = std::max(y0 + 1, from(pan.y + shown.height, zoomed.height, source.height));
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}

// The run of `indices` that falls in [begin, end): they never fall.
std::pair<int, int> RunWithin(const std::vector<int>& indices, int begin, int end) {
  // A binary search for both ends: in 1, 1, 2, 2, 3 the range [2, 3) gives positions 2 to 4, the
  // last excluded. Where nothing falls in the range the two are equal.
  const int first = static_cast<int>(std::lower_bound(indices.begin(), indices.end(), begin) - indices.begin());
  const int last = static_cast<int>(std::lower_bound(indices.begin(), indices.end(), end) - indices.begin());
  return {first, last};
}

}  // namespace

cv::Mat ShowZoomed(const cv::Mat& source, const ZoomedView& view) {
  const cv::Size zoomed = view.Zoomed();
  const cv::Size shown = view.Shown();
  const cv::Point pan = view.Clamped(view.pan);
  if (source.empty() || shown.area() == 0) return cv::Mat();
  // Measured against the source, not the photo: at 25 % a photo 4000 wide is 1000 across, which
  // shrinks the photo itself but enlarges a fitted picture of 800.
  if (zoomed.width < source.cols || zoomed.height < source.rows) {
    cv::Mat out;
    cv::resize(source(AveragedUnder(view, source.size())), out, shown, 0, 0, cv::INTER_AREA);
    return out;
  }
  const std::vector<int> cols = SourceIndices(pan.x, shown.width, zoomed.width, source.cols);
  const std::vector<int> rows = SourceIndices(pan.y, shown.height, zoomed.height, source.rows);
  cv::Mat out(shown, source.type());
  if (!Sample(source, cv::Point(), cols, rows, cv::Rect(cv::Point(), shown), out)) {
    cv::Mat whole;
    cv::resize(source, whole, zoomed, 0, 0, cv::INTER_NEAREST);
    // Cloned so that the result does not keep the whole enlarged picture in memory.
    return whole(cv::Rect(pan, shown)).clone();
  }
  return out;
}

bool ShowZoomedPart(const cv::Mat& part, cv::Point at, const ZoomedView& view, cv::Mat& shown) {
  const cv::Size zoomed = view.Zoomed();
  const cv::Point pan = view.Clamped(view.pan);
  const cv::Rect holds(at, part.size());
  // `shown` is written in place, so it must already have the view's size and the part's type.
  if (part.empty() || shown.size() != view.Shown() || shown.type() != part.type()) return false;
  if (zoomed.width < view.photo.width || zoomed.height < view.photo.height) {
    // Averaged down from all of the pixels under the view, or not at all.
    const cv::Rect under = AveragedUnder(view, view.photo);
    // Averaging only what the part holds would stretch it over the whole view.
    if ((under & holds) != under) return false;
    cv::resize(part(under - at), shown, shown.size(), 0, 0, cv::INTER_AREA);
    return true;
  }
  // Indexed over the whole photo, not the part; Sample takes `at` off again.
  const std::vector<int> cols = SourceIndices(pan.x, shown.cols, zoomed.width, view.photo.width);
  const std::vector<int> rows = SourceIndices(pan.y, shown.rows, zoomed.height, view.photo.height);
  const auto [x0, x1] = RunWithin(cols, holds.x, holds.x + holds.width);
  const auto [y0, y1] = RunWithin(rows, holds.y, holds.y + holds.height);
  if (x0 >= x1 || y0 >= y1) return false;
  if (!Sample(part, at, cols, rows, cv::Rect(x0, y0, x1 - x0, y1 - y0), shown)) return false;
  // False may also follow a partial write: the pixels the part holds are in `shown` by now, the
  // others are as they were.
  return x0 == 0 && y0 == 0 && x1 == shown.cols && y1 == shown.rows;
}
