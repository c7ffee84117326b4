/*
 * Draws a pencil sketch by dodging the grey image with its blurred negative. The library stages
 * finish first; then row ranges, possibly on several threads, look up each pixel in a shared table
 * instead of dividing.
 */
#include <algorithm>
#include <array>

#include <opencv2/imgproc.hpp>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// Colour dodge of grey g with blurred negative i, for every pair (i, g).
const std::array<uchar, 256 * 256>& DodgeTable() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::array<uchar, 256 * 256> table = [] {
    std::array<uchar, 256 * 256> t{};
    for (int i = 0; i < 256; ++i)
      for (int g = 0; g < 256; ++g)
        t[i * 256 + g] = static_cast<uchar>(std::min(255, g + (g * i) / (256 - i)));
    return t;
  }();
  return table;
}

}  // namespace

cv::Mat Sketch(const cv::Mat& base) {
  cv::Mat grey;
  cv::cvtColor(base, grey, cv::COLOR_BGR2GRAY);
  cv::Mat inverse;
  cv::addWeighted(grey, -1.0, cv::Scalar(0), 0.0, 255.0, inverse, -1);
  cv::GaussianBlur(inverse, inverse, cv::Size(11, 11), 0.0, 0.0, cv::BORDER_DEFAULT);

  const uchar* dodge = DodgeTable().data();
  cv::Mat out(grey.size(), CV_8UC1);
  // A row reads and writes only its own index, so ranges can run in any order.
  detail::ForRowRanges(out.rows, out.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* g = grey.ptr<uchar>(y);
      const uchar* i = inverse.ptr<uchar>(y);
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < out.cols; ++x) o[x] = dodge[i[x] * 256 + g[x]];
    }
  });
  return out;
}

}  // namespace fx
