#include <cmath>

#include <opencv2/imgproc.hpp>

#include "effects/filters.h"

namespace fx {

cv::Mat Lomo(const cv::Mat& base) {
  cv::Mat w = base.clone();
  // The round trip through 8-bit HSV is lossy; its small shifts are part of
  // the look.
  cv::cvtColor(w, w, cv::COLOR_BGR2HSV);
  cv::cvtColor(w, w, cv::COLOR_HSV2BGR);

  // Square-root curve on blue only: lifts dark blues, caps bright ones at 159.
  cv::Mat curve(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) {
    int blue = static_cast<int>(10.0 * std::sqrt(static_cast<double>(i)));
    curve.at<cv::Vec3b>(0, i) = cv::Vec3b(static_cast<uchar>(blue), static_cast<uchar>(i),
                                          static_cast<uchar>(i));
  }
  cv::LUT(w, curve, w);

  cv::blur(w, w, cv::Size(2, 2), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  return w;
}

}  // namespace fx
