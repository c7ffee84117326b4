#include <algorithm>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// Diagonal difference of each inner sample: the pixel one row down and one
// column right against the pixel one column left, offset to mid grey. The
// one-pixel frame repeats the nearest computed pixel, so the edges carry on
// the relief instead of showing a border; an image with no inner pixel is
// mid grey throughout, as a flat picture would be.
template <bool kRaised>
cv::Mat Emboss(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  const int h = base.rows, w = base.cols;
  cv::Mat out(h, w, CV_8UC3);
  if (h < 3 || w < 3) {
    out.setTo(cv::Scalar::all(128));
    return out;
  }
  detail::ForRowRanges(h - 2, w, [&](int begin, int end) {
    for (int y = begin + 1; y < end + 1; ++y) {
      const uchar* cur = base.ptr<uchar>(y);
      const uchar* down = base.ptr<uchar>(y + 1);
      uchar* o = out.ptr<uchar>(y);
      const int last = (w - 1) * 3;
      for (int i = 3; i < last; ++i) {
        int v = kRaised ? down[i + 3] - cur[i - 3] + 128 : cur[i - 3] - down[i + 3] + 128;
        o[i] = static_cast<uchar>(std::min(255, std::max(0, v)));
      }
      std::copy(o + 3, o + 6, o);
      std::copy(o + last - 3, o + last, o + last);
    }
  });
  out.row(1).copyTo(out.row(0));
  out.row(h - 2).copyTo(out.row(h - 1));
  return out;
}

}  // namespace

cv::Mat Relief(const cv::Mat& base) { return Emboss<true>(base); }

cv::Mat Carving(const cv::Mat& base) { return Emboss<false>(base); }

}  // namespace fx
