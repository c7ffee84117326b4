#include "effects/plain/smooth_skin_plain.h"

#include <opencv2/imgproc.hpp>

namespace fx::plain {

void SmoothSkin(cv::Mat& image) {
  if (image.empty()) return;
  const cv::Mat& s = image;

  cv::Mat b;
  cv::bilateralFilter(s, b, 15, 37.5, 37.5, cv::BORDER_DEFAULT);

  // The scalars carry their value in the first component only: OpenCV then
  // folds each expression into one weighted sum that adds the value to every
  // channel, without saturating the difference b - s on its own first.
  cv::Mat high = (b - s) + cv::Scalar(128);

  cv::Mat blurred;
  cv::GaussianBlur(high, blurred, cv::Size(1, 1), 0, 0, cv::BORDER_DEFAULT);

  cv::Mat detail = (s + 2.0 * blurred) - cv::Scalar(255);
  cv::Mat result = (s * 50.0 + detail * 50.0) / 100.0;

  result.copyTo(image);
}

}  // namespace fx::plain
