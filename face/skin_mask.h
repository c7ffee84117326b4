#pragma once
// Where a face's skin is, from its 68 landmarks: the weight with which
// smoothing may replace each pixel.
#include <vector>

#include <opencv2/core.hpp>

namespace face {

// The weights over the face, 0 (keep the photo) to 255 (smoothed), for the
// pixels of `box` only; 0 everywhere outside it.
struct SkinMask {
  cv::Rect box;       // inside the picture; empty when the face is not on it
  cv::Mat weight;     // CV_8UC1 of box.size()
};

// The skin of the face whose landmarks (in the model's part order, in the
// picture's pixels) are given, on a picture of `picture` size: the outline
// of the jaw and the brows, raised over the forehead, less the eyes, the
// brows, the lips and the nostrils, each cut out with a margin for lashes
// and lip edges. The weight rises from 0 at every edge of the skin to 255
// a few pixels inside it, so no smoothing reaches into what is cut out or
// beyond the outline. Throws std::invalid_argument unless there are 68 points.
SkinMask MakeSkinMask(const std::vector<cv::Point2f>& landmarks, cv::Size picture);

}  // namespace face
