#include "effects/oil_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace fx {
namespace {

constexpr int kLevels = 129;
// Counts padded to whole SIMD vectors; the padding stays 0 and never wins,
// since the winning count is at least 1.
constexpr int kPaddedLevels = 136;

// One window pixel packed as count 1 plus its blue, green and red values in
// 17-bit fields, so a single 64-bit add updates all four histograms. A
// 17x17 window sums to at most 289 * 255 < 2^17 per field and 289 < 2^9 for
// the count, so fields never carry into each other, adding or removing.
constexpr int kRedShift = 0, kGreenShift = 17, kBlueShift = 34, kCountShift = 51;
constexpr uint64_t kFieldMask = (uint64_t{1} << 17) - 1;

inline uint64_t Pack(const uchar* bgr) {
  return (uint64_t{1} << kCountShift) | (uint64_t{bgr[0]} << kBlueShift) |
         (uint64_t{bgr[1]} << kGreenShift) | (uint64_t{bgr[2]} << kRedShift);
}

// Lowest level holding the strictly largest count.
inline int DominantLevel(const int16_t* counts) {
#if CV_SIMD128
  cv::v_int16x8 top = cv::v_load(counts);
  for (int i = 8; i < kPaddedLevels; i += 8) top = cv::v_max(top, cv::v_load(counts + i));
  const cv::v_int16x8 wanted = cv::v_setall_s16(static_cast<short>(cv::v_reduce_max(top)));
  for (int i = 0;; i += 8) {
    const cv::v_int16x8 hit = cv::v_load(counts + i) == wanted;
    if (cv::v_check_any(hit)) return i + cv::v_scan_forward(hit);
  }
#else
  int best = 0;
  for (int level = 1; level < kLevels; ++level)
    if (counts[level] > counts[best]) best = level;
  return best;
#endif
}

// The window of one output row, slid along the row: each step removes the
// column that leaves and adds the one that enters, so the cost per pixel
// grows with the brush size, not with its square.
class RowWindow {
 public:
  RowWindow(const cv::Mat& levels, const cv::Mat& packed, int top, int bottom)
      : levels_(levels), packed_(packed), top_(top), bottom_(bottom) {
    std::memset(hist_, 0, sizeof(hist_));
    std::memset(counts_, 0, sizeof(counts_));
  }

  void AddColumn(int x) {
    for (int y = top_; y <= bottom_; ++y) {
      const int level = levels_.ptr<uchar>(y)[x];
      hist_[level] += packed_.ptr<uint64_t>(y)[x];
      ++counts_[level];
    }
  }

  void RemoveColumn(int x) {
    for (int y = top_; y <= bottom_; ++y) {
      const int level = levels_.ptr<uchar>(y)[x];
      hist_[level] -= packed_.ptr<uint64_t>(y)[x];
      --counts_[level];
    }
  }

  void WriteDominantColour(uchar* bgr) const {
    const uint64_t h = hist_[DominantLevel(counts_)];
    const float n = static_cast<float>(h >> kCountShift);
    bgr[0] = static_cast<uchar>(static_cast<float>((h >> kBlueShift) & kFieldMask) / n);
    bgr[1] = static_cast<uchar>(static_cast<float>((h >> kGreenShift) & kFieldMask) / n);
    bgr[2] = static_cast<uchar>(static_cast<float>((h >> kRedShift) & kFieldMask) / n);
  }

 private:
  const cv::Mat& levels_;
  const cv::Mat& packed_;
  const int top_, bottom_;
  uint64_t hist_[kLevels];
  alignas(16) int16_t counts_[kPaddedLevels];
};

}  // namespace

cv::Mat OilPaint(const cv::Mat& base, int brushSize) {
  if (base.empty()) return cv::Mat();
  CV_Assert(base.type() == CV_8UC3);
  const int r = std::clamp(brushSize, 1, 8);
  const int rows = base.rows, cols = base.cols;

  cv::Mat gray;
  cv::cvtColor(base, gray, cv::COLOR_BGR2GRAY);

  uchar levelOf[256];
  for (int g = 0; g < 256; ++g) levelOf[g] = static_cast<uchar>(g * 128 / 255.0);

  cv::Mat levels(rows, cols, CV_8UC1);
  cv::Mat packed(rows, cols, CV_64FC1);  // raw 64-bit storage for Pack()
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      const uchar* g = gray.ptr<uchar>(y);
      const uchar* bgr = base.ptr<uchar>(y);
      uchar* lv = levels.ptr<uchar>(y);
      uint64_t* pk = packed.ptr<uint64_t>(y);
      for (int x = 0; x < cols; ++x) {
        lv[x] = levelOf[g[x]];
        pk[x] = Pack(bgr + 3 * x);
      }
    }
  });

  cv::Mat dst(rows, cols, CV_8UC3);
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      RowWindow window(levels, packed, std::max(0, y - r), std::min(rows - 1, y + r));
      for (int x = 0; x <= std::min(cols - 1, r); ++x) window.AddColumn(x);
      uchar* out = dst.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (x > 0) {
          if (x - r - 1 >= 0) window.RemoveColumn(x - r - 1);
          if (x + r < cols) window.AddColumn(x + r);
        }
        window.WriteDominantColour(out + 3 * x);
      }
    }
  });
  return dst;
}

}  // namespace fx
