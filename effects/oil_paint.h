#pragma once
// Oil painting: each pixel takes the mean colour of the most frequent
// brightness level (129 levels) in the (2r+1)^2 window around it.
#include <opencv2/core.hpp>

namespace fx {

// base: CV_8UC3, read only. brushSize is clamped to 1..8. Returns a new image
// of base's size and type (empty for an empty base).
cv::Mat OilPaint(const cv::Mat& base, int brushSize);

}  // namespace fx
