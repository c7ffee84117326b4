#pragma once
// Splits a per-row pass over the worker threads once an image is large enough
// for the hand-off to pay; small images run on the calling thread.
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

namespace fx::detail {

template <typename Body>  // Body(int rowBegin, int rowEnd)
void ForRowRanges(int rows, int cols, Body&& body) {
  constexpr long long kSerialPixels = 32 * 1024;
  if (static_cast<long long>(rows) * cols < kSerialPixels) {
    body(0, rows);
    return;
  }
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& r) { body(r.start, r.end); });
}

}  // namespace fx::detail
