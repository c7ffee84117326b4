#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// n / d for 0 <= n < nLimit as a multiply and a shift: with m = ceil(2^k / d)
// the error n * (m - 2^k / d) / 2^k stays below 1 / d whenever n * d < 2^k,
// which is too little to reach the next integer.
class ConstantDivisor {
 public:
  ConstantDivisor(uint64_t d, uint64_t nLimit) {
    for (shift_ = 32; shift_ < 64; ++shift_) {
      const unsigned __int128 twoK = static_cast<unsigned __int128>(1) << shift_;
      const unsigned __int128 m = (twoK + d - 1) / d;
      if (static_cast<unsigned __int128>(nLimit) * d < twoK &&
          static_cast<unsigned __int128>(nLimit) * m < (static_cast<unsigned __int128>(1) << 64)) {
        multiplier_ = static_cast<uint64_t>(m);
        usable_ = true;
        return;
      }
    }
  }
  bool usable() const { return usable_; }
  uint64_t operator()(uint64_t n) const { return (n * multiplier_) >> shift_; }

 private:
  uint64_t multiplier_ = 0;
  int shift_ = 0;
  bool usable_ = false;
};

// Truncated distance from the centre for every pixel of a row, the square
// root taken in double precision. Needs dx^2 + dy^2 to fit in 32 bits.
void RowDistances(int width, int cx, int dy, int* dist) {
  int x = 0;
#if CV_SIMD128_64F
  using namespace cv;
  const v_int32x4 dy2 = v_setall_s32(dy * dy), four = v_setall_s32(4);
  v_int32x4 dx(-cx, 1 - cx, 2 - cx, 3 - cx);
  for (; x + 4 <= width; x += 4, dx += four) {
    const v_int32x4 s = dx * dx + dy2;
    const v_int32x4 lo = v_trunc(v_sqrt(v_cvt_f64(s)));
    const v_int32x4 hi = v_trunc(v_sqrt(v_cvt_f64_high(s)));
    v_store(dist + x, v_combine_low(lo, hi));
  }
#endif
  for (; x < width; ++x) {
    const int dx = x - cx;
    dist[x] = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  }
}

}  // namespace

cv::Mat MagicMirror(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  // Each pixel within half the diagonal of the centre shows the input pixel
  // at dist^2 / R along the same ray: the centre bulges, the rim is squeezed.
  cv::Mat out = base.clone();
  const int h = base.rows, w = base.cols;
  const int cx = w / 2, cy = h / 2;
  const int64_t diag2 = int64_t{h} * h + int64_t{w} * w;
  const int64_t radius = static_cast<int64_t>(std::sqrt(static_cast<float>(diag2)) * 0.5f);
  if (radius <= 0) return out;

  // |dx| * dist and |dy| * dist stay below max(w, h) * R.
  const uint64_t nLimit = static_cast<uint64_t>(std::max(w, h) + 1) * static_cast<uint64_t>(radius);
  const ConstantDivisor divide(static_cast<uint64_t>(radius), nLimit);
  auto shrink = [&](int64_t delta, int64_t dist) -> int64_t {  // delta >= 0
    const uint64_t n = static_cast<uint64_t>(delta) * static_cast<uint64_t>(dist);
    return static_cast<int64_t>(divide.usable() ? divide(n) : n / static_cast<uint64_t>(radius));
  };
  // Integer division truncates toward zero, so divide the magnitude.
  auto scaled = [&](int64_t delta, int64_t dist) -> int64_t {
    return delta < 0 ? -shrink(-delta, dist) : shrink(delta, dist);
  };

  // The farthest pixel from the centre decides whether 32-bit squares do.
  const int farX = std::max(cx, w - 1 - cx), farY = std::max(cy, h - 1 - cy);
  const bool smallSquares = int64_t{farX} * farX + int64_t{farY} * farY < (int64_t{1} << 31);

  if (smallSquares) {
    // The distance and both shrunk offsets depend on |dx| and |dy| only, so
    // each is worked out once for the up to four pixels mirrored about the
    // centre; the signs come back when the source pixel is picked.
    detail::ForRowRanges(farY + 1, w, [&](int begin, int end) {
      std::vector<int> dist(farX + 1), sx(farX + 1), sy(farX + 1);
      for (int ady = begin; ady < end; ++ady) {
        RowDistances(farX + 1, 0, ady, dist.data());
        for (int adx = 0; adx <= farX; ++adx) {
          sx[adx] = static_cast<int>(shrink(adx, dist[adx]));
          sy[adx] = static_cast<int>(shrink(ady, dist[adx]));
        }
        for (int sign : {1, -1}) {
          if (sign < 0 && ady == 0) break;
          const int y = cy + sign * ady;
          if (y < 0 || y >= h) continue;
          uchar* o = out.ptr<uchar>(y);
          for (int adx = 0; adx <= farX; ++adx) {
            if (dist[adx] >= radius) continue;
            const uchar* src = base.ptr<uchar>(cy + sign * sy[adx]);
            const int right = cx + adx, left = cx - adx;
            if (right < w) {
              const uchar* p = src + (cx + sx[adx]) * 3;
              o[right * 3] = p[0], o[right * 3 + 1] = p[1], o[right * 3 + 2] = p[2];
            }
            if (adx > 0 && left >= 0) {
              const uchar* p = src + (cx - sx[adx]) * 3;
              o[left * 3] = p[0], o[left * 3 + 1] = p[1], o[left * 3 + 2] = p[2];
            }
          }
        }
      }
    });
    return out;
  }

  detail::ForRowRanges(h, w, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const int64_t dy = y - cy;
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < w; ++x) {
        const int64_t dx = x - cx;
        const int64_t dist = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (dist >= radius) continue;
        const int sx = static_cast<int>(cx + scaled(dx, dist));
        const int sy = static_cast<int>(cy + scaled(dy, dist));
        const uchar* s = base.ptr<uchar>(sy) + sx * 3;
        o[x * 3] = s[0];
        o[x * 3 + 1] = s[1];
        o[x * 3 + 2] = s[2];
      }
    }
  });
  return out;
}

}  // namespace fx
