// Dark, Punch and Light map each sample through a fixed curve: Punch and
// Light look it up in a table, Dark works it out.
#include <algorithm>
#include <cmath>

#include "effects/filters.h"

namespace fx {
namespace {

uchar Clamp(int v) { return static_cast<uchar>(std::min(255, std::max(0, v))); }

uchar ClampTruncate(float v) {
  if (v < 0.0f) v = 0.0f;
  if (v > 255.0f) v = 255.0f;
  return static_cast<uchar>(static_cast<int>(v));
}

cv::Mat ApplyCurve(const cv::Mat& base, const cv::Mat& table) {
  cv::Mat out;
  cv::LUT(base, table, out);
  return out;
}

}  // namespace

cv::Mat Dark(const cv::Mat& base) {
  // v * v >> 8 is cheaper worked out than looked up: it vectorises. One
  // thread keeps up with memory here; splitting the rows only adds hand-offs.
  CV_Assert(base.depth() == CV_8U);
  cv::Mat out(base.size(), base.type());
  const int samples = base.cols * base.channels();
  for (int y = 0; y < base.rows; ++y) {
    const uchar* a = base.ptr<uchar>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int i = 0; i < samples; ++i) o[i] = static_cast<uchar>((a[i] * a[i]) >> 8);
  }
  return out;
}

cv::Mat Punch(const cv::Mat& base) {
  static const cv::Mat table = [] {
    cv::Mat t(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) {
      // Red and green: S-curves built from the cube and the square of the
      // distance to the nearer end; blue: compressed into 37..164.
      int a = i < 128 ? i : 256 - i;
      int red = static_cast<int>(std::pow(static_cast<double>(a), 3.0)) >> 14;
      int green = static_cast<int>(std::pow(static_cast<double>(a), 2.0)) >> 7;
      if (i >= 128) {
        red = 256 - red;
        green = 256 - green;
      }
      t.at<cv::Vec3b>(0, i) = cv::Vec3b(Clamp(i / 2 + 37), Clamp(green), Clamp(red));
    }
    return t;
  }();
  return ApplyCurve(base, table);
}

cv::Mat Light(const cv::Mat& base) {
  static const cv::Mat table = [] {
    cv::Mat t(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) {
      // Precision matters at the last bit: the square and 255 - f in float,
      // the rest in double, then rounded to float before truncation.
      float f = static_cast<float>(i);
      double v = f <= 127.5 ? (f * f) / 127.5 : (255 - f) * (f - 127.5) / 127.5 + f;
      t.at<uchar>(0, i) = ClampTruncate(static_cast<float>(v));
    }
    return t;
  }();
  return ApplyCurve(base, table);
}

}  // namespace fx
