/*
 * Chains the enabled effects, each taking the previous one's picture.
 */
#include "camera/live_effects.h"

#include "effect_table/effect_table.h"

cv::Mat LiveEffects::Apply(const cv::Mat& frame) const {
  cv::Mat picture = frame;
  if (smooth) picture = fx::NamedEffect(fx::EffectName::Smooth).run(picture, {});
  const auto& filters = fx::FilterListEffects();
  // Item 1 is filters[0]; an item out of range filters nothing.
  if (filter > 0 && filter <= static_cast<int>(filters.size())) picture = filters[filter - 1]->run(picture, {});
  return picture;
}
