#pragma once
// How a transparent picture is shown: over the grey and white squares that
// say "nothing here", never with the colour its transparent pixels hide.
#include <opencv2/core.hpp>

namespace imageio {

// `picture` (8-bit BGR) composited by `alpha` (8-bit, its size) over a
// checkerboard of `cell`-pixel squares, light grey and white, the top left
// one white. `picture` itself when `alpha` is empty or of another size.
cv::Mat OverCheckerboard(const cv::Mat& picture, const cv::Mat& alpha, int cell = 8);

}  // namespace imageio
