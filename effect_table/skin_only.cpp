/*
 * Landmarks become a photo-sized skin mask, whose box and weight then steer where the smoothing
 * applies.
 */
#include "effect_table/skin_only.h"

#include "effects/smooth_skin.h"
#include "face/skin_mask.h"

namespace fx {

cv::Mat SmoothedSkinOnly(const cv::Mat& photo, const std::vector<cv::Point2f>& landmarks) {
  const face::SkinMask mask = face::MakeSkinMask(landmarks, photo.size());
  return SmoothedSkinWhere(photo, mask.box, mask.weight);
}

}  // namespace fx
