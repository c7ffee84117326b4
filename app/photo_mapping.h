#pragma once
// Between the photo's own pixels and a picture made of it at another size:
// the one place that says how the two correspond, so that whatever changes
// the photo's coordinates later has one thing to extend.
#include <cmath>
#include <opencv2/core.hpp>

struct PhotoMapping {
  cv::Size photo;    // the photo as decoded
  cv::Size picture;  // a render of it, the fitted one say

  double ScaleX() const { return static_cast<double>(picture.width) / photo.width; }
  double ScaleY() const { return static_cast<double>(picture.height) / photo.height; }

  // A rectangle of the picture in the photo's coordinates: kept as doubles,
  // so that ToPicture gives the very integers back.
  cv::Rect2d ToPhoto(const cv::Rect& r) const {
    return {r.x / ScaleX(), r.y / ScaleY(), r.width / ScaleX(), r.height / ScaleY()};
  }
  cv::Rect ToPicture(const cv::Rect2d& r) const {
    const auto near = [](double v) { return static_cast<int>(std::lround(v)); };
    const int x = near(r.x * ScaleX()), y = near(r.y * ScaleY());
    return {x, y, near((r.x + r.width) * ScaleX()) - x, near((r.y + r.height) * ScaleY()) - y};
  }
};
