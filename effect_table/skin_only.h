#pragma once
// "Skin only": the smoothing of "Face Orlena" on the skin of one face alone,
// by the mask its landmarks give (face::MakeSkinMask).
#include <vector>

#include <opencv2/core.hpp>

namespace fx {

// `photo` with its face's skin smoothed, everything else as it is: the
// eyes, brows, lips, nostrils, hair and background keep their bytes, and
// the skin well inside the mask gets those of SmoothedSkin(photo). Throws
// std::invalid_argument unless there are 68 landmarks.
cv::Mat SmoothedSkinOnly(const cv::Mat& photo, const std::vector<cv::Point2f>& landmarks);

}  // namespace fx
