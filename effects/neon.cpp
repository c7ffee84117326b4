#include <algorithm>
#include <array>
#include <cmath>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// 10 * sqrt(sum), truncated, reaches 255 at sum = 651 and stays there, so a
// table up to 651 covers every sum of two squared differences.
constexpr int kSaturatingSum = 651;

const std::array<uchar, kSaturatingSum + 1>& GlowTable() {
  static const std::array<uchar, kSaturatingSum + 1> table = [] {
    std::array<uchar, kSaturatingSum + 1> t{};
    for (int s = 0; s <= kSaturatingSum; ++s)
      t[s] = static_cast<uchar>(std::min(255, static_cast<int>(10.0 * std::sqrt(static_cast<double>(s)))));
    return t;
  }();
  return table;
}

}  // namespace

cv::Mat Neon(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  // Every sample reads only its right and lower neighbours, which a raster
  // pass reaches later, so reading the untouched input is the same as working
  // in place. The last row and column keep the input's values.
  cv::Mat out = base.clone();
  const uchar* glow = GlowTable().data();
  detail::ForRowRanges(out.rows - 1, out.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* cur = base.ptr<uchar>(y);
      const uchar* below = base.ptr<uchar>(y + 1);
      uchar* o = out.ptr<uchar>(y);
      const int samples = (out.cols - 1) * 3;
      for (int i = 0; i < samples; ++i) {
        int p = cur[i];
        int dd = p - below[i];
        int dr = p - cur[i + 3];
        o[i] = glow[std::min(dd * dd + dr * dr, kSaturatingSum)];
      }
    }
  });
  return out;
}

}  // namespace fx
