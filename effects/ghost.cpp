#include <algorithm>

#include "effects/filters.h"

namespace fx {
namespace {

constexpr int kReach = 16;  // distance of the four diagonal reads

// The rows that read themselves (the first reads row 0 above, the last reads
// the last row below): pixel by pixel in raster order, so reads to the left
// see values this pass has already written.
void FeedbackRow(cv::Mat& m, int y) {
  const int h = m.rows, w = m.cols;
  const int yd = std::min(y + kReach, h - 1);
  const int yu = std::max(y - kReach, 0);
  uchar* up = m.ptr<uchar>(yu);
  uchar* down = m.ptr<uchar>(yd);
  uchar* out = m.ptr<uchar>(y);
  for (int x = 0; x < w; ++x) {
    const int l = std::max(x - kReach, 0) * 3;
    const int r = std::min(x + kReach, w - 1) * 3;
    int sum[3];
    for (int c = 0; c < 3; ++c) sum[c] = down[l + c] + up[l + c] + up[r + c] + down[r + c] + 2;
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<uchar>(sum[c] >> 2);
  }
}

// Any other row reads two other rows only, so its pixels are independent.
void InnerRow(cv::Mat& m, int y) {
  const int h = m.rows, w = m.cols;
  const uchar* up = m.ptr<uchar>(std::max(y - kReach, 0));
  const uchar* down = m.ptr<uchar>(std::min(y + kReach, h - 1));
  uchar* out = m.ptr<uchar>(y);
  auto edge = [&](int x) {
    const int l = std::max(x - kReach, 0) * 3;
    const int r = std::min(x + kReach, w - 1) * 3;
    for (int c = 0; c < 3; ++c)
      out[x * 3 + c] = static_cast<uchar>((down[l + c] + up[l + c] + up[r + c] + down[r + c] + 2) >> 2);
  };
  const int midBegin = std::min(kReach, w);
  const int midEnd = std::max(midBegin, w - kReach);  // x + 16 <= w - 1 below this
  for (int x = 0; x < midBegin; ++x) edge(x);
  const int off = kReach * 3;
  for (int i = midBegin * 3; i < midEnd * 3; ++i)
    out[i] = static_cast<uchar>((down[i - off] + up[i - off] + up[i + off] + down[i + off] + 2) >> 2);
  for (int x = midEnd; x < w; ++x) edge(x);
}

}  // namespace

cv::Mat Ghost(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  // The pass rewrites the image it reads, in raster order: a row reads the
  // already rewritten row 16 above it and the still untouched row 16 below.
  // Rows run in order; only within the inner rows, whose pixels do not read
  // one another, is the order free, which lets the loop vectorise.
  cv::Mat m = base.clone();
  const int h = m.rows, w = m.cols;
  if (h == 0 || w == 0) return m;
  FeedbackRow(m, 0);
  for (int y = 1; y < h - 1; ++y) InnerRow(m, y);
  if (h > 1) FeedbackRow(m, h - 1);
  return m;
}

}  // namespace fx
