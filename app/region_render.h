#pragma once
// A part of a render at the photo's size, made without the rest: the 100 %
// view shows a screenful of a photo of tens of megapixels, and a pan or an
// effect should not wait for all of it.
#include <functional>
#include <opencv2/core.hpp>

#include "app/edit_steps.h"

class RenderCache;

// Pixels of a render and where they lie in it.
struct RenderedPart {
  cv::Rect at;
  cv::Mat pixels;  // of at.size(); shared with the cache: never written
};

// The part `region` of RenderSteps(source, steps, request), byte for byte.
// Each step is made on that part, grown by as far as the step reads its
// neighbours; a step that can only be made whole (the face swap, a row of
// unbounded reach) makes the whole render, which goes into `cache` so that
// the next part is cut from it, and is returned whole. The part returned
// covers `region` (kept inside the render) either way.
RenderedPart RenderRegion(const PhotoSource& source, const EditSteps& steps, const RenderRequest& request,
                          const cv::Rect& region, RenderCache* cache = nullptr,
                          const std::function<bool()>& cancelled = {});
