#pragma once
// How the picture in the window was made from the photo, step by step, so
// that "Save" can make it again from the photo as decoded, at its own size,
// instead of enlarging the picture fitted to the screen.
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "effect_table/effect_table.h"

struct EditStep {
  enum class Kind {
    kFilter,        // a "Filter:" item or oil painting: starts from the photo again
    kEffect,        // smoothing or the face swap, on the picture as it was
    kMosaicStroke,  // one stroke of the mosaic brush
  };
  Kind kind = Kind::kFilter;
  const fx::Effect* effect = nullptr;  // none for "None" and strokes
  fx::EffectArgs args;  // the face swap's hold the faces it blended, the donor's pixels shared
  // What the step worked on in the window (for a filter, the filter base,
  // or a camera picture at its live size) and what it made of it; their
  // pixels are the states' own, shared.
  cv::Mat before;
  cv::Mat after;
  // A stroke: the mosaic it paints from, and the brush squares in its
  // pixels, which grow while the stroke goes on.
  cv::Mat tiles;
  std::shared_ptr<std::vector<cv::Rect>> brushes;
};

using EditSteps = std::vector<std::shared_ptr<const EditStep>>;

// Thrown by RenderAtFullSize when `cancelled` said so between two steps.
struct RenderCancelled {};

// `photo` with `steps` made again at its size, in order; a filter starts
// from the photo again (a state keeps no step before its last filter), and
// the face swap blends its donor again onto the picture so far, at the
// donor's own resolution. A step of the window's own size (a photo that
// fitted the screen) gives the window's picture, byte for byte.
// `cancelled`, when given, is asked between steps.
cv::Mat RenderAtFullSize(const cv::Mat& photo, const EditSteps& steps,
                         const std::function<bool()>& cancelled = {});
