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

// How many pixels away the smoothing looks: a region grown by this much on
// every side (or up to the picture's edge) smooths its inside exactly as
// the whole picture would.
constexpr int kSmoothingReach = 7;

// The same smoothing put on `photo` only as far as `weight` (CV_8UC1 of
// `box`'s size, inside the photo) lets it: 255 takes the smoothed pixel,
// the very bytes of SmoothedSkin(photo), 0 keeps the photo's, and between
// them a rounded mix. Outside `box` the photo is copied as it is; only the
// box and its reach are filtered.
cv::Mat SmoothedSkinWhere(const cv::Mat& photo, cv::Rect box, const cv::Mat& weight);

}  // namespace fx
