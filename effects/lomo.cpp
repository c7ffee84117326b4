#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

const std::array<uchar, 256>& BlueCurve() {
  static const std::array<uchar, 256> curve = [] {
    std::array<uchar, 256> c{};
    for (int i = 0; i < 256; ++i)
      c[i] = static_cast<uchar>(static_cast<int>(10.0 * std::sqrt(static_cast<double>(i))));
    return c;
  }();
  return curve;
}

}  // namespace

cv::Mat Lomo(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  // The round trip through 8-bit HSV is lossy; its small shifts are part of
  // the look. Each pixel converts on its own, so it goes a row at a time
  // through a small buffer instead of through whole-photo copies.
  // Then a square-root curve on blue only: lifts dark blues, caps bright
  // ones at 159.
  cv::Mat w(base.size(), CV_8UC3);
  const uchar* curve = BlueCurve().data();
  constexpr int kRowsAtOnce = 16;
  detail::ForRowRanges(w.rows, w.cols, [&](int begin, int end) {
    cv::Mat hsv;
    for (int top = begin; top < end; top += kRowsAtOnce) {
      const int bottom = std::min(top + kRowsAtOnce, end);
      cv::Mat rows = w.rowRange(top, bottom);
      cv::cvtColor(base.rowRange(top, bottom), hsv, cv::COLOR_BGR2HSV);
      cv::cvtColor(hsv, rows, cv::COLOR_HSV2BGR);
      for (int y = top; y < bottom; ++y) {
        uchar* p = w.ptr<uchar>(y);
        for (int i = 0; i < w.cols * 3; i += 3) p[i] = curve[p[i]];
      }
    }
  });

  cv::blur(w, w, cv::Size(2, 2), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  return w;
}

}  // namespace fx
