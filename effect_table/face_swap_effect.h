#pragma once
// The face swap as a row of the table of effects runs it: the photo gets the
// face of args.donor, read from its file, at the photo's size; or, given
// args.faces, the face found before, blended again onto the photo's size.
#include "effect_table/effect_table.h"

namespace fx {

// Throws EffectRefused (naming the donor when the donor is at fault) when a
// photo has no usable face or the donor cannot be read.
cv::Mat SwapFaceEffect(const cv::Mat& photo, const EffectArgs& args);

}  // namespace fx
