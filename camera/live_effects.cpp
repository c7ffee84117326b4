/*
 * Passes one picture through optional smoothing and then an optional table filter, each step
 * working on the result of the one before.
 */
#include "camera/live_effects.h"

#include "effect_table/effect_table.h"
#include "effect_table/skin_only.h"
#include "face/landmarks.h"
#include "face/live_face_tracker.h"

namespace {

cv::Mat SmoothSkinOnly(const cv::Mat& frame, std::shared_ptr<face::LiveFaceTracker>& tracker) {
  // Anything but 8-bit, three-channel pictures passes through unsmoothed, before a tracker is
  // made.
  if (frame.type() != CV_8UC3) return frame;
  if (!tracker) tracker = std::make_shared<face::LiveFaceTracker>(face::LandmarkModelPath());
  const std::vector<cv::Point2f> landmarks = tracker->Track(frame);
  return landmarks.empty() ? frame : fx::SmoothedSkinOnly(frame, landmarks);
}

}  // namespace

cv::Mat LiveEffects::Apply(const cv::Mat& frame) const {
  cv::Mat picture = frame;
  if (smooth && skinOnly) {
    picture = SmoothSkinOnly(picture, tracker);
  } else if (smooth) {
    picture = fx::NamedEffect(fx::EffectName::Smooth).run(picture, {});
  }
  const auto& filters = fx::FilterListEffects();
  // List items count from 1, so filter 1 runs filters[0]; a number outside the table, negative
  // included, leaves the picture unfiltered.
  if (filter > 0 && filter <= static_cast<int>(filters.size())) picture = filters[filter - 1]->run(picture, {});
  return picture;
}
