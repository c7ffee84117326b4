#pragma once
// orlena-fx reaches the face swap through its module, opened on first use.
#include "effect_table/effect_table.h"

namespace cli {

// The face swap row's function: opens orlena-fx-face-swap.so in the
// program's modules folder and runs the swap there. Throws EffectRefused as the swap does,
// std::runtime_error when the module cannot be opened.
cv::Mat FaceSwapFromModule(const cv::Mat& photo, const fx::EffectArgs& args);

// Opens the module and starts loading the landmark model and building the
// face detector in the background, while the photos are read. Does nothing
// when the module cannot be opened: the swap says why.
void PrepareFaceSwapInModule();

}  // namespace cli
