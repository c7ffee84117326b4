#include <algorithm>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// Sepia weights in thousandths. Each output sample is the weighted sum,
// truncated and capped at 255. Summing the double products, rounding to
// float and truncating gives the same number for every 8-bit input: the
// double error is far below the float step, and the float step is far below
// the sum's smallest non-zero distance (1/1000) to the next integer.
// That floor is k / 1000 = (k / 8) / 125, and with k capped below 256000 the
// last division is a multiply and shift that stays inside 32 bits.
inline uchar Sepia(int k) {
  unsigned eighths = static_cast<unsigned>(std::min(k, 255999)) >> 3;
  return static_cast<uchar>((eighths * 33555u) >> 22);
}

}  // namespace

cv::Mat Nostalgic(const cv::Mat& base) {
  cv::Mat out(base.size(), CV_8UC3);
  detail::ForRowRanges(out.rows, out.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* a = base.ptr<uchar>(y);
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < out.cols * 3; x += 3) {
        int b = a[x], g = a[x + 1], r = a[x + 2];
        o[x] = Sepia(534 * g + 272 * r + 131 * b);
        o[x + 1] = Sepia(686 * g + 349 * r + 168 * b);
        o[x + 2] = Sepia(769 * g + 393 * r + 189 * b);
      }
    }
  });
  return out;
}

}  // namespace fx
