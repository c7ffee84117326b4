#pragma once
// A state's renders as the window holds them right after an edit: those at
// the preview's size kept (the window showed them), none at the photo's
// size. A row that times "Save" or the 100 % view renders into a fresh
// copy of these each run; the state's own cache would hand back the first
// run's full-size render to every later one.
#include <memory>
#include <opencv2/core.hpp>

#include "app/image_state.h"
#include "app/render_cache.h"

namespace bench {

class RenderAfterEdit {
 public:
  explicit RenderAfterEdit(const ImageState& state);
  // A cache holding the preview's renders alone.
  std::unique_ptr<RenderCache> FreshCache() const;
  // What "Save" writes, rendered into a fresh cache.
  cv::Mat Save() const;
  const PhotoSource& Source() const { return m_source; }
  const EditSteps& Steps() const { return m_steps; }
  RenderRequest FullSize() const { return {m_steps.size(), m_source.photo.size(), m_fitted}; }

 private:
  PhotoSource m_source;
  EditSteps m_steps;
  cv::Size m_fitted;
  std::vector<std::pair<RenderCache::Key, cv::Mat>> m_previews;
};

}  // namespace bench
