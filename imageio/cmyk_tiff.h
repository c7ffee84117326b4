#pragma once
// CMYK TIFFs through their colour profile. OpenCV's TIFF decoder folds
// CMYK into RGB with libtiff's naive formula, whose colours are far from a
// colour-managed conversion; this decoder reads the samples themselves.
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

// A TIFF of 8-bit CMYK samples, in strips, carrying a CMYK profile, as 8-bit
// BGR in sRGB through that profile. False for every other TIFF, and for one
// that cannot be read here: OpenCV's decoder decides those.
bool DecodeCmykTiffThroughProfile(const std::vector<uchar>& bytes, cv::Mat* image);

}  // namespace imageio
