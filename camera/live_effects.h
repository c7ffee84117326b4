#pragma once
// What the camera window does to every live picture: skin smoothing when it
// is on (of the whole picture, or of the face's skin alone), then the
// chosen filter. The rows come from the effect table, the filters in the
// order of the "Filter:" lists.
#include <memory>

#include <opencv2/core.hpp>

namespace face {
class LiveFaceTracker;
}

struct LiveEffects {
  bool smooth = false;
  // The item of the "Filter:" list: 0 for "None", then the table's filters.
  int filter = 0;
  // "Skin only": the smoothing keeps to the skin of the face it follows
  // from frame to frame; a picture without a face is shown unsmoothed.
  bool skinOnly = false;

  // The picture as shown and recorded; `frame` is left alone (and returned
  // as it is when nothing is on). One channel after the grey filters
  // ("Sketch", "Comic Strip"), three otherwise.
  cv::Mat Apply(const cv::Mat& frame) const;

  // The face followed for "Skin only", made on its first picture; the
  // frames given are those of one camera, one after the other.
  mutable std::shared_ptr<face::LiveFaceTracker> tracker = nullptr;
};
