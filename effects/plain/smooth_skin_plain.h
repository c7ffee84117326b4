#pragma once
// Skin smoothing as the library's matrix expressions write it, kept as the
// reference for the fused per-sample pass.
#include <opencv2/core.hpp>

namespace fx::plain {

void SmoothSkin(cv::Mat& image);

}  // namespace fx::plain
