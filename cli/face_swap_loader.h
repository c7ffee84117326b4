#pragma once
// orlena-fx reaches the face swap, and the landmarks "Skin only" smooths
// by, through its face module, opened on first use.
#include <vector>

#include "effect_table/effect_table.h"

namespace cli {

// The face swap row's function: opens orlena-fx-face-swap.so in the
// program's modules folder and runs the swap there. Throws EffectRefused as the swap does,
// std::runtime_error when the module cannot be opened.
cv::Mat FaceSwapFromModule(const cv::Mat& photo, const fx::EffectArgs& args);

// The landmark finder of "Skin only": the face found in the module.
// Throws EffectRefused when there is none, std::runtime_error as above.
std::vector<cv::Point2f> LandmarksFromModule(const cv::Mat& photo);

// Opens the module and starts loading the landmark model and building the
// face detector in the background, while the photos are read. Does nothing
// when the module cannot be opened: the swap says why.
void PrepareFaceSwapInModule();

}  // namespace cli
