#pragma once
// Skin smoothing: an edge-preserving bilateral filter blended back into the
// photo through a high-pass step.
#include <opencv2/core.hpp>

namespace fx {

// Smooths an 8-bit image of one or three channels in place (cv::Exception
// for any other kind). The result is copied into the image's existing pixel
// buffer, so every Mat sharing that buffer sees it. An empty image is left as
// it is.
void SmoothSkin(cv::Mat& image);

// The same smoothing of `photo` into a new image, leaving the photo as it
// is (the same bytes as SmoothSkin on a copy).
cv::Mat SmoothedSkin(const cv::Mat& photo);

}  // namespace fx
