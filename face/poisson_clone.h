#pragma once
// The seamless clone of a large face, with memory and time that suit it.
#include <opencv2/core.hpp>

namespace face {

// What cv::seamlessClone with NORMAL_CLONE computes for a source, mask and
// destination of one box's size (8-bit three-channel, 8-bit mask), into
// `box` in place: inside the mask, eroded as the library erodes it, the
// source's gradients, elsewhere the box's own, and the box's outer frame
// kept, solved for by sine transforms. The library holds about 80 bytes a
// pixel of the box in floats and solves on one core; this holds one float a
// pixel and channel, solves on every worker in bands of rows and columns,
// and agrees with it to rounding (a level here and there). Sides minus one
// that are products of 2, 3 and 5 are quickest, as for the library.
void SeamlessCloneInPlace(const cv::Mat& source, const cv::Mat& mask, cv::Mat& box);

}  // namespace face
