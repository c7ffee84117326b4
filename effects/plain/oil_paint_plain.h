#pragma once
// Oil painting done literally: every window's histograms rebuilt from scratch.
// Slow; kept as the reference the fast version must match byte for byte.
#include <opencv2/core.hpp>

namespace fx::plain {

cv::Mat OilPaint(const cv::Mat& base, int brushSize);

}  // namespace fx::plain
