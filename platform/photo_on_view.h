#pragma once
// Where a photo lies on a view that shows it zoomed and moved: what tools
// over the picture (the crop frame) need to turn the pointer into the
// photo's own pixels and back.
#include <opencv2/core.hpp>

// A view pixel is photo pixel x scale - pan, for continuous coordinates
// (the photo spans 0..width, 0..height).
struct PhotoOnView {
  double scaleX = 1;
  double scaleY = 1;
  cv::Point2d pan;
  cv::Point2d ToView(cv::Point2d photo) const { return {photo.x * scaleX - pan.x, photo.y * scaleY - pan.y}; }
  cv::Point2d ToPhoto(cv::Point2d view) const { return {(view.x + pan.x) / scaleX, (view.y + pan.y) / scaleY}; }
};
