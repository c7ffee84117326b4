/*
 * Renders the preview-size pictures once, in the constructor, and seeds a new cache with them for
 * each timed run, so no run finds an earlier one's full-size render.
 */
#include "bench/render_after_edit.h"

namespace bench {

RenderAfterEdit::RenderAfterEdit(const ImageState& state)
    : m_source{state.Photo(), cv::Mat()}, m_steps(state.Steps()), m_fitted(state.Working().size()) {
  // The steps since the last filter; those before it are moot (empty).
  std::size_t start = m_steps.size();
  while (start > 0 && m_steps[start - 1] && m_steps[start - 1]->kind != EditStep::Kind::kFilter) --start;
  RenderCache made(ImageState::RenderBudget(m_source.photo.size()));
  const auto keep = [&](const RenderRequest& r) {
    m_previews.emplace_back(RenderCache::KeyOf(m_steps, r), RenderSteps(m_source, m_steps, r, &made));
  };
  keep({0, m_fitted, m_fitted});
  // `k` counts the steps applied: of five steps with the third a filter, `start` is 3 and `k` runs
  // 3, 4, 5. A `start` of 0 becomes 1, as zero steps is already kept.
  for (std::size_t k = start == 0 ? 1 : start; k <= m_steps.size(); ++k) keep({k, m_fitted, m_fitted});
}

std::unique_ptr<RenderCache> RenderAfterEdit::FreshCache() const {
  auto cache = std::make_unique<RenderCache>(ImageState::RenderBudget(m_source.photo.size()));
  for (const auto& [key, picture] : m_previews) cache->Put(key, picture);
  return cache;
}

cv::Mat RenderAfterEdit::Save() const {
  const std::unique_ptr<RenderCache> cache = FreshCache();
  return RenderSteps(m_source, m_steps, FullSize(), cache.get());
}

}  // namespace bench
