#pragma once
// How much of the photo the picture area shows, and where: fitted to the
// area (as a photo opens), or at a scale of the photo's own pixels, moved
// over it. Plain values, so that the geometry is one place.
#include <opencv2/core.hpp>
#include <string>

#include "platform/photo_on_view.h"

// Photo pixels rendered at full size beyond the zoomed view on every side,
// so that a pan of a few hundred screen pixels shows the photo's own at once.
inline constexpr int kFullSizePanMargin = 192;

// The zoom as the user chose it: the fit, or a percentage of the photo's
// own pixels from a fixed ladder (25 % to 800 %).
class Zoom {
 public:
  static Zoom Fit() { return Zoom(0); }
  static Zoom Percent(int percent) { return Zoom(percent); }
  bool IsFit() const { return m_nPercent == 0; }
  int Percent() const { return m_nPercent; }
  // Screen pixels per photo pixel; `fitScale` is the fit's.
  double Scale(double fitScale) const { return IsFit() ? fitScale : m_nPercent / 100.0; }
  // The next rung up or down the ladder, the fit being one of its rungs;
  // the same zoom at either end.
  Zoom In(double fitScale) const;
  Zoom Out(double fitScale) const;
  // What the picture area says, e.g. "100 %", or "Fit (42 %)".
  std::string Name(double fitScale) const;

  bool operator==(const Zoom& other) const { return m_nPercent == other.m_nPercent; }
  bool operator!=(const Zoom& other) const { return !(*this == other); }

 private:
  explicit Zoom(int percent) : m_nPercent(percent) {}
  int m_nPercent;  // 0 for the fit
};

// The picture area over the photo zoomed to `scale`: the photo of `photo`
// pixels, whose fitted picture has `fitted` pixels, drawn at `scale`, seen
// through an area of at most `area` pixels whose top left is `pan` pixels
// into the zoomed photo.
struct ZoomedView {
  cv::Size photo;
  cv::Size fitted;
  cv::Size area;
  double scale = 1;
  cv::Point pan;

  // The whole photo at the zoom.
  cv::Size Zoomed() const;
  // What the area shows of it: all of it, or as much as the area holds.
  cv::Size Shown() const;
  // The pan kept inside the zoomed photo.
  cv::Point Clamped(cv::Point wanted) const;
  // The fitted picture's pixel under `point` of the shown view; outside
  // the picture when the point is (a drag off the view).
  cv::Point ToFitted(cv::Point point) const;
  // Where the photo's own pixels fall on the shown view, for tools that
  // work in them (the crop frame).
  PhotoOnView OnView() const;
  // The photo's pixels the area shows, some maybe only in part.
  cv::Rect ShownOfPhoto() const;
  // The pan that keeps the photo's point under `anchor` (a point of the
  // shown view) where it is when the zoom goes to `view`'s.
  cv::Point PanKeeping(cv::Point anchor, const ZoomedView& next) const;
};

// The shown part of `source` (a picture of the whole photo, at any size)
// as `view` shows it: each pixel the source pixel under it when the source
// is enlarged (the photo's own pixels stay sharp squares), the area average
// when it is shrunk.
cv::Mat ShowZoomed(const cv::Mat& source, const ZoomedView& view);

// The same for `part`, the pixels at `at` of a picture of the photo's own
// size, over `shown` (as ShowZoomed made it of another picture): every
// pixel of `shown` whose photo pixel the part holds when the photo is
// enlarged, all of them or none when it is shrunk. True when all were.
bool ShowZoomedPart(const cv::Mat& part, cv::Point at, const ZoomedView& view, cv::Mat& shown);
