#pragma once
// The mosaic made step by step: padded copy, a second copy painted cell by
// cell, then cut back. Kept as the reference for the fast version.
#include <opencv2/core.hpp>

namespace fx::plain {

void MakeMosaic(cv::Mat src, cv::Mat& out, int a);

}  // namespace fx::plain
