/*
 * Four independent colour effects in which an output pixel depends on the input pixel at the same
 * place alone. Nostalgic mixes the three channels, while the others bend each sample along a
 * curve. All work on a clone or a new image, so the caller's pixels stay as they were.
 */
#include <algorithm>
#include <cmath>

#include "effects/plain/plain_filters.h"

namespace fx::plain {
namespace {

// Clamps to 0..255, then truncates toward zero.
uchar ClampTruncate(float v) {
  if (v < 0.0f) v = 0.0f;
  if (v > 255.0f) v = 255.0f;
  return static_cast<uchar>(static_cast<int>(v));
}

int Clamp(int v) { return std::min(255, std::max(0, v)); }

}  // namespace

cv::Mat Nostalgic(const cv::Mat& base) {
  cv::Mat a = base.clone();
  cv::Mat out(a.size(), CV_8UC3);
  for (int y = 0; y < a.rows; ++y) {
    for (int x = 0; x < a.cols; ++x) {
      const cv::Vec3b& p = a.at<cv::Vec3b>(y, x);
      double b = p[0], g = p[1], r = p[2];
      double nb = 0.534 * g + 0.272 * r + 0.131 * b;
      double ng = 0.686 * g + 0.349 * r + 0.168 * b;
      double nr = 0.769 * g + 0.393 * r + 0.189 * b;
      cv::Vec3b& q = out.at<cv::Vec3b>(y, x);
      // The sum is narrowed to float before it is truncated, and a value just below a whole number
      // can round up to it there, so the cast affects the result. White gives blue 238.9, stored
      // as 238, while green and red exceed 255 and are clamped.
      q[0] = ClampTruncate(static_cast<float>(nb));
      q[1] = ClampTruncate(static_cast<float>(ng));
      q[2] = ClampTruncate(static_cast<float>(nr));
    }
  }
  return out;
}

cv::Mat Dark(const cv::Mat& base) {
  cv::Mat w = base.clone();
  const int samples = w.cols * w.channels();
  for (int y = 0; y < w.rows; ++y) {
    uchar* row = w.ptr<uchar>(y);
    // Squaring and dividing by 256 darkens mid tones most: 128 becomes 64, 255 becomes 254, and
    // values below 16 become 0.
    for (int i = 0; i < samples; ++i) row[i] = static_cast<uchar>((row[i] * row[i]) >> 8);
  }
  return w;
}

cv::Mat Punch(const cv::Mat& base) {
  cv::Mat w = base.clone();
  int red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    // The distance from the nearer end makes an S-curve out of one power function. For red, 64
    // gives 64^3 >> 14 = 16 and 192 mirrors it to 256 - 16 = 240. Blue is a straight line from 37
    // to 164.
    int a = i < 128 ? i : 256 - i;
    int c = static_cast<int>(std::pow(static_cast<double>(a), 3.0)) >> 14;
    red[i] = i < 128 ? c : 256 - c;
    c = static_cast<int>(std::pow(static_cast<double>(a), 2.0)) >> 7;
    green[i] = i < 128 ? c : 256 - c;
    blue[i] = i / 2 + 37;
  }
  for (int y = 0; y < w.rows; ++y) {
    for (int x = 0; x < w.cols; ++x) {
      cv::Vec3b& p = w.at<cv::Vec3b>(y, x);
      // The mirrored halves reach 256 near the top, for example red[255] = 256 - 0; without the
      // clamp that would wrap to 0 in a uchar.
      p[0] = static_cast<uchar>(Clamp(blue[p[0]]));
      p[1] = static_cast<uchar>(Clamp(green[p[1]]));
      p[2] = static_cast<uchar>(Clamp(red[p[2]]));
    }
  }
  return w;
}

cv::Mat Light(const cv::Mat& base) {
  cv::Mat a = base.clone();
  cv::Mat out(a.size(), CV_8UC3);
  for (int y = 0; y < a.rows; ++y) {
    for (int x = 0; x < a.cols; ++x) {
      for (int c = 0; c < 3; ++c) {
        float f = a.at<cv::Vec3b>(y, x)[c];
        double v;
        // Dark samples sink and bright ones rise, with both branches meeting at 127.5: 64 becomes
        // 32, 200 becomes 231, and 0 and 255 stay put.
        if (f <= 127.5) {
          v = (f * f) / 127.5;
        } else {
          v = (255 - f) * (f - 127.5) / 127.5 + f;
        }
        out.at<cv::Vec3b>(y, x)[c] = ClampTruncate(static_cast<float>(v));
      }
    }
  }
  return out;
}

}  // namespace fx::plain
