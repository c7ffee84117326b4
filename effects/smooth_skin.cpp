#include "effects/smooth_skin.h"

#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "effects/bilateral_filter.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// The high-pass blend of one sample s with the bilateral filter's value b:
//   high   = clamp(b - s + 128)        (b - s is not clipped on its own)
//   detail = clamp(s + 2 * high - 255)
//   result = (s + detail) / 2, rounded half to even
// Every step is exact in integers, as it is in the float weighted sums.
inline uchar Blend(int s, int b) {
  const int high = std::clamp(b - s + 128, 0, 255);
  const int detail = std::clamp(s + 2 * high - 255, 0, 255);
  const int sum = s + detail;
  return static_cast<uchar>((sum + ((sum >> 1) & 1)) >> 1);
}

// Blend() over samples [0, n) of one row, sixteen at a time where the
// vector unit allows, into `out`, which may be either input: each sample is
// read before its place is written.
void BlendRow(const uchar* s, const uchar* b, uchar* out, int n) {
  int i = 0;
#if CV_SIMD128
  using namespace cv;
  const v_int16x8 zero = v_setzero_s16(), one = v_setall_s16(1), k128 = v_setall_s16(128),
                  k255 = v_setall_s16(255);
  // 16-bit lanes hold every intermediate (-255..765) without overflow.
  auto blend = [&](v_int16x8 sv, v_int16x8 bv) {
    const v_int16x8 high = v_min(v_max(bv - sv + k128, zero), k255);
    const v_int16x8 detail = v_min(v_max(sv + high + high - k255, zero), k255);
    const v_int16x8 sum = sv + detail;
    return (sum + ((sum >> 1) & one)) >> 1;
  };
  for (; i + 16 <= n; i += 16) {
    v_uint16x8 s0, s1, b0, b1;
    v_expand(v_load(s + i), s0, s1);
    v_expand(v_load(b + i), b0, b1);
    const v_int16x8 r0 = blend(v_reinterpret_as_s16(s0), v_reinterpret_as_s16(b0));
    const v_int16x8 r1 = blend(v_reinterpret_as_s16(s1), v_reinterpret_as_s16(b1));
    v_store(out + i, v_pack_u(r0, r1));
  }
#endif
  for (; i < n; ++i) out[i] = Blend(s[i], b[i]);
}

// The blend of every sample of `s` with its filtered value in `b`, into
// `out` (one of the two), in one pass instead of five whole-image
// expressions.
void BlendImages(const cv::Mat& s, const cv::Mat& b, cv::Mat& out) {
  const int samples = s.cols * s.channels();
  detail::ForRowRanges(s.rows, s.cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) BlendRow(s.ptr<uchar>(y), b.ptr<uchar>(y), out.ptr<uchar>(y), samples);
  });
}

void CheckSmoothable(const cv::Mat& image) {
  // The blend works on 8-bit samples; the library's filter takes one or three channels.
  CV_Assert(image.type() == CV_8UC1 || image.type() == CV_8UC3);
}

}  // namespace

void SmoothSkin(cv::Mat& image) {
  if (image.empty()) return;
  CheckSmoothable(image);
  // The filtered copy is kept between calls: a fresh one of a few megabytes
  // per press or camera frame costs its page faults, about 5 % of the filter.
  thread_local cv::Mat kept;
  cv::Mat& b = kept;  // the workers below must see this thread's copy, not their own
  BilateralFilter(image, b, 15, 37.5, 37.5, cv::BORDER_DEFAULT);
  BlendImages(image, b, image);
}

cv::Mat SmoothedSkin(const cv::Mat& photo) {
  if (photo.empty()) return cv::Mat();
  CheckSmoothable(photo);
  // The filtered image becomes the result: no copy of the photo to smooth
  // in place and no buffer kept, which a process that smooths one photo
  // would only pay page faults for.
  // A region is smoothed as a copy of itself would be, its borders its own.
  const cv::Mat s = photo.isSubmatrix() ? photo.clone() : photo;
  cv::Mat b;
  BilateralFilter(s, b, 15, 37.5, 37.5, cv::BORDER_DEFAULT);
  BlendImages(s, b, b);
  return b;
}

cv::Mat SmoothedSkinWhere(const cv::Mat& photo, cv::Rect box, const cv::Mat& weight) {
  CheckSmoothable(photo);
  cv::Mat out = photo.clone();
  if (box.empty()) return out;
  const cv::Rect whole(cv::Point(), photo.size());
  CV_Assert(weight.type() == CV_8UC1 && weight.size() == box.size() && (box & whole) == box);
  // The box with the filter's reach around it, smoothed as the whole photo
  // is: its borders are the photo's own wherever it meets them.
  const cv::Rect reach =
      cv::Rect(box.x - kSmoothingReach, box.y - kSmoothingReach, box.width + 2 * kSmoothingReach,
               box.height + 2 * kSmoothingReach) & whole;
  const cv::Mat smoothed = SmoothedSkin(photo(reach));
  const cv::Mat inBox = smoothed(box - reach.tl());
  const int channels = photo.channels();
  detail::ForRowRanges(box.height, box.width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* w = weight.ptr<uchar>(y);
      const uchar* s = inBox.ptr<uchar>(y);
      uchar* o = out.ptr<uchar>(box.y + y) + box.x * channels;
      for (int x = 0; x < box.width; ++x) {
        const int a = w[x];
        if (a == 0) continue;
        for (int c = 0; c < channels; ++c) {
          const int i = x * channels + c;
          o[i] = static_cast<uchar>((o[i] * (255 - a) + s[i] * a + 127) / 255);
        }
      }
    }
  });
  return out;
}

}  // namespace fx
