/*
 * Three effects that put a per-pixel formula between whole-image library stages. The order of
 * stages matters: Lomo blurs after its blue curve, Sketch needs the blurred negative before it can
 * dodge, and ComicStrip stretches contrast once the whole grey image exists.
 */
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "effects/plain/plain_filters.h"

namespace fx::plain {

cv::Mat Lomo(const cv::Mat& base) {
  cv::Mat w = base.clone();
  // The round trip through 8-bit HSV rounds the colours, so the pair of calls is not a no-op.
  cv::cvtColor(w, w, cv::COLOR_BGR2HSV);
  cv::cvtColor(w, w, cv::COLOR_HSV2BGR);
  for (int y = 0; y < w.rows; ++y) {
    for (int x = 0; x < w.cols; ++x) {
      cv::Vec3b& p = w.at<cv::Vec3b>(y, x);
      // Blue rises below 100 and falls above it: 25 becomes 50, 255 becomes 159. The result fits a
      // uchar without a clamp.
      p[0] = static_cast<uchar>(static_cast<int>(10.0 * std::sqrt(static_cast<double>(p[0]))));
    }
  }
  cv::blur(w, w, cv::Size(2, 2), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  return w;
}

cv::Mat Sketch(const cv::Mat& base) {
  cv::Mat grey;
  cv::cvtColor(base, grey, cv::COLOR_BGR2GRAY);
  cv::Mat inverse;
  // The second term has weight 0, so this is simply 255 - grey.
  cv::addWeighted(grey, -1.0, cv::Scalar(0), 0.0, 255.0, inverse, -1);
  cv::GaussianBlur(inverse, inverse, cv::Size(11, 11), 0.0, 0.0, cv::BORDER_DEFAULT);

  cv::Mat out(grey.size(), CV_8UC1);
  for (int y = 0; y < out.rows; ++y) {
    for (int x = 0; x < out.cols; ++x) {
      int g = grey.at<uchar>(y, x);
      int i = inverse.at<uchar>(y, x);
      // Since i is at most 255, the divisor is at least 1. A flat area turns nearly white (g =
      // 100, i = 155 gives 253), while a pixel darker than its surroundings stays darker (g = 100,
      // i = 55 gives 127).
      out.at<uchar>(y, x) = static_cast<uchar>(std::min(255, g + (g * i) / (256 - i)));
    }
  }
  return out;
}

cv::Mat ComicStrip(const cv::Mat& base) {
  cv::Mat a = base.clone();
  cv::Mat t(a.size(), CV_8UC3);
  for (int y = 0; y < a.rows; ++y) {
    for (int x = 0; x < a.cols; ++x) {
      const cv::Vec3b& p = a.at<cv::Vec3b>(y, x);
      int b = p[0], g = p[1], r = p[2];
      // k1 and k2 can reach 765, so a product divided by 256 can reach 762 and needs the cap at
      // 255.
      float k1 = static_cast<float>(std::abs(b - g + b + r));
      float k2 = static_cast<float>(std::abs(g - b + g + r));
      cv::Vec3b& q = t.at<cv::Vec3b>(y, x);
      q[0] = static_cast<uchar>(std::min(255, static_cast<int>((k1 * g) * 0.00390625f)));
      q[1] = static_cast<uchar>(std::min(255, static_cast<int>((k1 * r) * 0.00390625f)));
      q[2] = static_cast<uchar>(std::min(255, static_cast<int>((k2 * r) * 0.00390625f)));
    }
  }
  cv::Mat out;
  cv::cvtColor(t, out, cv::COLOR_BGR2GRAY);
  cv::normalize(out, out, 255.0, 0.0, cv::NORM_MINMAX, -1, cv::noArray());
  return out;
}

}  // namespace fx::plain
