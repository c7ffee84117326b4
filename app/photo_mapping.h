#pragma once
// Between the photo's own pixels and a picture made of it at another size:
// the one place that says how the two correspond, so that whatever changes
// the photo's coordinates later has one thing to extend.
#include <cmath>
#include <cstddef>
#include <opencv2/core.hpp>
#include <optional>

#include "app/edit_steps.h"
#include "effects/geometry.h"

// The turn, mirror or crop a step makes; none for any other step.
inline std::optional<fx::GeometryEdit> GeometryOfStep(const EditStep* step) {
  if (!step || step->kind != EditStep::Kind::kGeometry) return std::nullopt;
  return fx::GeometryOf(*step->effect, step->args);
}

// The photo's size once the turns, mirrors and crops among the first
// `count` of `steps` are made on a photo of `photo` pixels. A step's
// coordinates "on the photo" (a stroke's squares, a crop's rectangle) are
// in the photo of this size at the step's own index: what came before it
// is made there and moved with the picture, so it stays on its place.
inline cv::Size PhotoSizeAfter(const EditSteps& steps, std::size_t count, cv::Size photo) {
  for (std::size_t i = 0; i < count && i < steps.size(); ++i)
    if (const auto edit = GeometryOfStep(steps[i].get())) photo = fx::SizeAfter(*edit, photo);
  return photo;
}

// `pixels` of the photo's size (its alpha, its samples as decoded) moved by
// the turns, mirrors and crops among `steps`, as the render moves the
// colour; unchanged, sharing its pixels, when there are none.
inline cv::Mat ShapedBySteps(const cv::Mat& pixels, const EditSteps& steps) {
  cv::Mat shaped = pixels;
  if (pixels.empty()) return shaped;
  for (const auto& step : steps)
    if (const auto edit = GeometryOfStep(step.get())) shaped = fx::Apply(*edit, shaped);
  return shaped;
}

struct PhotoMapping {
  cv::Size photo;    // the photo, as decoded or as its turns and crops left it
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
