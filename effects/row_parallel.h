#pragma once
// Splits a per-row pass over the worker threads once an image is large enough
// for the hand-off to pay; small images run on the calling thread.
#include <algorithm>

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

// How many rows of a picture `cols` wide each worker's buffers hold at once:
// `most`, unless the buffers of all workers together would then hold more
// than about 2 M pixels (a picture wider than 2000 pixels on 15 workers),
// and then fewer, down to `least`. Whole rows of a 12000-pixel-wide photo
// are megabytes on each worker, and the allocator keeps what each worker's
// buffers took: without this a machine with more cores needs more memory
// for the same photo. Fewer rows cost a little more where each band reads
// rows beyond its own, so one or two workers keep `most`.
inline int BandRows(int cols, int least, int most) {
  constexpr long long kAllWorkersPixels = 2 * 1024 * 1024;
  const long long perWorker = kAllWorkersPixels / std::max(cv::getNumThreads(), 1);
  return static_cast<int>(std::clamp<long long>(perWorker / std::max(cols, 1), least, most));
}

}  // namespace fx::detail
