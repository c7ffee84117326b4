#pragma once
// What the camera window does to every live picture: skin smoothing when it
// is on, then the chosen filter. The rows come from the effect table, the
// filters in the order of the "Filter:" lists.
#include <opencv2/core.hpp>

struct LiveEffects {
  bool smooth = false;
  // The item of the "Filter:" list: 0 for "None", then the table's filters.
  int filter = 0;

  // The picture as shown and recorded; `frame` is left alone (and returned
  // as it is when nothing is on). One channel after the grey filters
  // ("Sketch", "Comic Strip"), three otherwise.
  cv::Mat Apply(const cv::Mat& frame) const;
};
