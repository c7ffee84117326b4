// Cartoon as a chain of whole-image library calls, one pass each; the
// reference for the fused version.
#include <opencv2/imgproc.hpp>

#include "effects/plain/plain_filters.h"

namespace fx::plain {

// Edges come from the median-filtered copy, colours from the bilateral one. The three-channel mask
// at the end requires a three-channel base.
cv::Mat Cartoon(const cv::Mat& base) {
  cv::Mat s = base.clone();

  cv::Mat median;
  cv::medianBlur(s, median, 7);
  cv::Mat edges;
  cv::Canny(median, edges, 20.0, 150.0, 3, false);
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5), cv::Point(-1, -1));
  cv::dilate(edges, edges, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());

  // Canny's 0 and 255 become 0 and 1, then swap, so edge pixels hold 0 and will darken the colour.
  edges = edges / 255.0;
  edges = cv::Scalar(1) - edges;
  cv::Mat mask;
  edges.convertTo(mask, CV_32F, 1.0, 0.0);
  // The mask becomes the share of edge-free pixels nearby: 5 edge pixels among 25 give 0.8.
  cv::blur(mask, mask, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_DEFAULT);

  cv::Mat smooth;
  cv::bilateralFilter(s, smooth, 9, 150.0, 150.0, cv::BORDER_DEFAULT);

  // Storing the quotient in 8 bits rounds it, which makes the colour steps: 130 becomes 5, then
  // 125; 140 becomes 6, then 150. In a single expression the two factors would cancel and no steps
  // would appear.
  cv::Mat quantised = smooth / 25.0;
  quantised = quantised * 25.0;

  cv::Mat mask3;
  cv::merge(std::vector<cv::Mat>{mask, mask, mask}, mask3);

  cv::Mat result;
  quantised.convertTo(result, CV_32F, 1.0, 0.0);
  cv::multiply(result, mask3, result, 1.0, -1);
  cv::Mat out;
  result.convertTo(out, CV_8U, 1.0, 0.0);
  return out;
}

}  // namespace fx::plain
