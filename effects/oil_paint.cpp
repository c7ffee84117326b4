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

// One window pixel packed as count 1 plus its blue, green and red values in
// 17-bit fields, so a single 64-bit add updates all four histograms. A
// 17x17 window sums to at most 289 * 255 < 2^17 per field and 289 < 2^9 for
// the count, so fields never carry into each other, adding or removing.
static_assert(kOilBrushSize.max <= 8, "a larger window needs wider fields");
constexpr int kRedShift = 0, kGreenShift = 17, kBlueShift = 34, kCountShift = 51;
constexpr uint64_t kFieldMask = (uint64_t{1} << 17) - 1;

inline uint64_t Pack(const uchar* bgr) {
  return (uint64_t{1} << kCountShift) | (uint64_t{bgr[0]} << kBlueShift) |
         (uint64_t{bgr[1]} << kGreenShift) | (uint64_t{bgr[2]} << kRedShift);
}

// The argmax runs once per pixel, so it is one branch-free SIMD max. Each
// of levels 0..127 keeps the key count * 128 + (127 - level): the largest key
// is the largest count and, among equal counts, the lowest level. Stored
// less 32768, keys up to 289 * 128 + 127 fit a signed 16-bit lane. Level 128
// (pure white) has no room in the low bits; its entry holds count * 128 and
// is compared on its own, winning only with a strictly larger count, being
// the highest level.
constexpr int kKeyStep = 128, kKeyBias = 32768;

class LevelKeys {
 public:
  LevelKeys() {
    for (int level = 0; level < 128; ++level)
      keys_[level] = static_cast<int16_t>(127 - level - kKeyBias);
    keys_[128] = -kKeyBias;
  }

  void Add(int level) { keys_[level] = static_cast<int16_t>(keys_[level] + kKeyStep); }
  void Remove(int level) { keys_[level] = static_cast<int16_t>(keys_[level] - kKeyStep); }

  int Dominant() const {
    int top;
#if CV_SIMD128
    // Four independent chains keep the reduction short.
    cv::v_int16x8 m0 = cv::v_load_aligned(keys_), m1 = cv::v_load_aligned(keys_ + 8);
    cv::v_int16x8 m2 = cv::v_load_aligned(keys_ + 16), m3 = cv::v_load_aligned(keys_ + 24);
    for (int i = 32; i < 128; i += 32) {
      m0 = cv::v_max(m0, cv::v_load_aligned(keys_ + i));
      m1 = cv::v_max(m1, cv::v_load_aligned(keys_ + i + 8));
      m2 = cv::v_max(m2, cv::v_load_aligned(keys_ + i + 16));
      m3 = cv::v_max(m3, cv::v_load_aligned(keys_ + i + 24));
    }
    top = cv::v_reduce_max(cv::v_max(cv::v_max(m0, m1), cv::v_max(m2, m3)));
#else
    top = *std::max_element(keys_, keys_ + 128);
#endif
    top += kKeyBias;
    const int whiteCount = (keys_[128] + kKeyBias) / kKeyStep;
    return whiteCount > top / kKeyStep ? 128 : 127 - top % kKeyStep;
  }

 private:
  alignas(16) int16_t keys_[kLevels];
};

// The window of one output row, slid along the row: each step removes the
// column that leaves and adds the one that enters, so the cost per pixel
// grows with the brush size, not with its square. Each pixel is packed as it
// enters or leaves: a packed copy of the photo would take eight bytes a
// pixel, more than the photo and the result together.
class RowWindow {
 public:
  RowWindow(const cv::Mat& levels, const cv::Mat& base, int top, int bottom)
      : levels_(levels), base_(base), top_(top), bottom_(bottom) {
    std::memset(hist_, 0, sizeof(hist_));
  }

  void AddColumn(int x) {
    for (int y = top_; y <= bottom_; ++y) {
      const int level = levels_.ptr<uchar>(y)[x];
      hist_[level] += Pack(base_.ptr<uchar>(y) + 3 * x);
      keys_.Add(level);
    }
  }

  void RemoveColumn(int x) {
    for (int y = top_; y <= bottom_; ++y) {
      const int level = levels_.ptr<uchar>(y)[x];
      hist_[level] -= Pack(base_.ptr<uchar>(y) + 3 * x);
      keys_.Remove(level);
    }
  }

  // Count and channel sums of the winning level, packed.
  uint64_t Dominant() const { return hist_[keys_.Dominant()]; }

 private:
  const cv::Mat& levels_;
  const cv::Mat& base_;
  const int top_, bottom_;
  uint64_t hist_[kLevels];
  LevelKeys keys_;
};

// Each channel is its sum over the count in single precision, truncated.
// Kept apart from the sliding so that the divisions of a whole row overlap.
inline void WriteMean(uint64_t h, uchar* bgr) {
  const float n = static_cast<float>(h >> kCountShift);
#if CV_SIMD128
  alignas(16) const int sums[4] = {static_cast<int>((h >> kBlueShift) & kFieldMask),
                                   static_cast<int>((h >> kGreenShift) & kFieldMask),
                                   static_cast<int>((h >> kRedShift) & kFieldMask), 0};
  alignas(16) int mean[4];
  // Lane by lane the same division and truncation as the scalar form.
  cv::v_store_aligned(mean,
                      cv::v_trunc(cv::v_cvt_f32(cv::v_load_aligned(sums)) / cv::v_setall_f32(n)));
  for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uchar>(mean[c]);
#else
  const int shifts[3] = {kBlueShift, kGreenShift, kRedShift};
  for (int c = 0; c < 3; ++c)
    bgr[c] = static_cast<uchar>(static_cast<float>((h >> shifts[c]) & kFieldMask) / n);
#endif
}

}  // namespace

cv::Mat OilPaint(const cv::Mat& base, int brushSize) {
  if (base.empty()) return cv::Mat();
  CV_Assert(base.type() == CV_8UC3);
  const int r = kOilBrushSize.Clamp(brushSize);
  const int rows = base.rows, cols = base.cols;

  uchar levelOf[256];
  for (int g = 0; g < 256; ++g) levelOf[g] = static_cast<uchar>(g * 128 / 255.0);

  // The grey value of each pixel goes straight to its level, a row at a
  // time (the conversion is per pixel): no grey copy of the whole photo.
  cv::Mat levels(rows, cols, CV_8UC1);
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    cv::Mat gray(1, cols, CV_8UC1);
    for (int y = range.start; y < range.end; ++y) {
      cv::cvtColor(base.row(y), gray, cv::COLOR_BGR2GRAY);
      const uchar* g = gray.ptr<uchar>(0);
      uchar* lv = levels.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) lv[x] = levelOf[g[x]];
    }
  });

  cv::Mat dst(rows, cols, CV_8UC3);
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    std::vector<uint64_t> winners(cols);
    for (int y = range.start; y < range.end; ++y) {
      RowWindow window(levels, base, std::max(0, y - r), std::min(rows - 1, y + r));
      for (int x = 0; x <= std::min(cols - 1, r); ++x) window.AddColumn(x);
      winners[0] = window.Dominant();
      for (int x = 1; x < cols; ++x) {
        if (x - r - 1 >= 0) window.RemoveColumn(x - r - 1);
        if (x + r < cols) window.AddColumn(x + r);
        winners[x] = window.Dominant();
      }
      uchar* out = dst.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) WriteMean(winners[x], out + 3 * x);
    }
  });
  return dst;
}

}  // namespace fx
