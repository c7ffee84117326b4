#pragma once
// Oil painting: each pixel takes the mean colour of the most frequent
// brightness level (129 levels) in the (2r+1)^2 window around it.
#include <opencv2/core.hpp>

#include "effects/int_setting.h"

namespace fx {

// The brush size r: the window's slider and orlena-fx's --brush.
inline constexpr IntSetting kOilBrushSize = {"brush size", "--brush", 1, 8, 1};

// base: CV_8UC3, read only. brushSize is clamped to kOilBrushSize's range.
// Returns a new image of base's size and type (empty for an empty base).
cv::Mat OilPaint(const cv::Mat& base, int brushSize);

}  // namespace fx
