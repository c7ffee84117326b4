#include <algorithm>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {

cv::Mat ComicStrip(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  cv::Mat t(base.size(), CV_8UC3);
  detail::ForRowRanges(t.rows, t.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* a = base.ptr<uchar>(y);
      uchar* o = t.ptr<uchar>(y);
      for (int x = 0; x < t.cols * 3; x += 3) {
        int b = a[x], g = a[x + 1], r = a[x + 2];
        int k1 = std::abs(b - g + b + r);
        int k2 = std::abs(g - b + g + r);
        // Products stay below 2^24, so the single-precision form of this pass
        // is exact and a shift by 8 gives the same numbers.
        o[x] = static_cast<uchar>(std::min(255, (k1 * g) >> 8));
        o[x + 1] = static_cast<uchar>(std::min(255, (k1 * r) >> 8));
        o[x + 2] = static_cast<uchar>(std::min(255, (k2 * r) >> 8));
      }
    }
  });
  cv::Mat out;
  cv::cvtColor(t, out, cv::COLOR_BGR2GRAY);
  cv::normalize(out, out, 255.0, 0.0, cv::NORM_MINMAX, -1, cv::noArray());
  return out;
}

}  // namespace fx
