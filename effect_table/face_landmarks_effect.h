#pragma once
// The landmarks "Skin only" smooths by, found with dlib's model in this
// process (the window; orlena-fx's face module).
#include <vector>

#include "effect_table/effect_table.h"

namespace fx {

// The landmarks of the most confident face of an 8-bit photo of one or
// three channels. Throws EffectRefused with the face swap's words when
// there is no face; LandmarkModelError when the model cannot be loaded.
std::vector<cv::Point2f> LandmarksOrRefusal(const cv::Mat& photo);

}  // namespace fx
