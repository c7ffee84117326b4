#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "effects/filters.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// Sepia weights in thousandths, per output channel: green, red, blue.
constexpr short kWeights[3][3] = {{534, 272, 131}, {686, 349, 168}, {769, 393, 189}};

// Each output sample is the weighted sum, truncated and capped at 255.
// Summing the double products, rounding to float and truncating gives the
// same number for every 8-bit input: the double error is far below the float
// step, and the float step is far below the sum's smallest non-zero distance
// (1/1000) to the next integer. That floor is k / 1000 = (k / 8) / 125, and
// with k capped below 256000 the last division is a multiply and shift within
// 32 bits (or the high half of a 16-bit product and a shift).
inline uchar Sepia(int k) {
  unsigned eighths = static_cast<unsigned>(std::min(k, 255999)) >> 3;
  return static_cast<uchar>((eighths * 33555u) >> 22);
}

void SepiaScalar(const uchar* a, uchar* o, int from, int to) {
  for (int x = from; x < to; ++x) {
    const int b = a[3 * x], g = a[3 * x + 1], r = a[3 * x + 2];
    for (int c = 0; c < 3; ++c)
      o[3 * x + c] = Sepia(kWeights[c][0] * g + kWeights[c][1] * r + kWeights[c][2] * b);
  }
}

#if CV_SIMD128
// 16 pixels at a time: (g, r) pairs and (b, 0) pairs go through 16-bit dot
// products into 32-bit sums, then the same cap, shift and division as above.
int SepiaVector(const uchar* a, uchar* o, int width) {
  using namespace cv;
  const v_int16x8 zero = v_setzero_s16();
  const v_int32x4 cap = v_setall_s32(255999);
  const v_uint16x8 by125 = v_setall_u16(33555);
  v_int16x8 wGR[3], wB[3];
  for (int c = 0; c < 3; ++c) {
    wGR[c] = v_int16x8(kWeights[c][0], kWeights[c][1], kWeights[c][0], kWeights[c][1],
                       kWeights[c][0], kWeights[c][1], kWeights[c][0], kWeights[c][1]);
    wB[c] = v_int16x8(kWeights[c][2], 0, kWeights[c][2], 0, kWeights[c][2], 0, kWeights[c][2], 0);
  }
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    v_uint8x16 b8, g8, r8;
    v_load_deinterleave(a + 3 * x, b8, g8, r8);
    v_uint16x8 b16[2], g16[2], r16[2];
    v_expand(b8, b16[0], b16[1]);
    v_expand(g8, g16[0], g16[1]);
    v_expand(r8, r16[0], r16[1]);
    v_uint16x8 out[3][2];
    for (int half = 0; half < 2; ++half) {
      v_int16x8 gr0, gr1, b0, b1;
      v_zip(v_reinterpret_as_s16(g16[half]), v_reinterpret_as_s16(r16[half]), gr0, gr1);
      v_zip(v_reinterpret_as_s16(b16[half]), zero, b0, b1);
      for (int c = 0; c < 3; ++c) {
        v_int32x4 k0 = v_min(v_dotprod(gr0, wGR[c]) + v_dotprod(b0, wB[c]), cap) >> 3;
        v_int32x4 k1 = v_min(v_dotprod(gr1, wGR[c]) + v_dotprod(b1, wB[c]), cap) >> 3;
        out[c][half] = v_mul_hi(v_reinterpret_as_u16(v_pack(k0, k1)), by125) >> 6;
      }
    }
    v_store_interleave(o + 3 * x, v_pack(out[0][0], out[0][1]), v_pack(out[1][0], out[1][1]),
                       v_pack(out[2][0], out[2][1]));
  }
  return x;
}
#else
int SepiaVector(const uchar*, uchar*, int) { return 0; }
#endif

}  // namespace

cv::Mat Nostalgic(const cv::Mat& base) {
  CV_Assert(base.type() == CV_8UC3);  // three samples a pixel are read by hand
  cv::Mat out(base.size(), CV_8UC3);
  detail::ForRowRanges(out.rows, out.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* a = base.ptr<uchar>(y);
      uchar* o = out.ptr<uchar>(y);
      SepiaScalar(a, o, SepiaVector(a, o, out.cols), out.cols);
    }
  });
  return out;
}

}  // namespace fx
