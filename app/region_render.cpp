#include "app/region_render.h"

#include <algorithm>
#include <vector>

#include "app/photo_mapping.h"
#include "app/render_cache.h"
#include "effects/carry_edit.h"
#include "effects/mosaic.h"

namespace {

// A step this part cannot be made of; the whole is rendered instead.
struct NeedsWhole {};

class PartRenderer {
 public:
  PartRenderer(const PhotoSource& source, const EditSteps& steps, const RenderRequest& request, RenderCache* cache,
               const std::function<bool()>& cancelled)
      : m_source(source), m_steps(steps), m_r(request), m_cache(cache), m_cancelled(cancelled),
        m_whole(cv::Point(), request.size) {}

  RenderedPart Render(const cv::Rect& region) {
    // Where every row runs on the picture itself, or the photo is scaled
    // first, the parts are the whole's business.
    if (m_r.size != m_source.photo.size() || m_r.size == m_r.preview) throw NeedsWhole();
    // A turn or a crop moves the photo's pixels: its parts are not the
    // photo's at the same place, for any step after it either.
    for (std::size_t i = 0; i < m_r.count; ++i)
      if (GeometryOfStep(m_steps[i].get())) throw NeedsWhole();
    std::size_t start = m_r.count;
    while (start > 0 && m_steps[start - 1]->kind != EditStep::Kind::kFilter) --start;
    // The steps that make the part, the filter they start from first, and
    // the part of the picture each must be given: its output's grown by
    // its reach.
    const std::size_t first = start > 0 ? start - 1 : start;
    std::vector<cv::Rect> given(m_r.count - first + 1);
    given.back() = region;
    for (std::size_t i = m_r.count; i-- > first;) {
      cv::Rect& in = given[i - first];
      in = Grown(given[i - first + 1], ReachOf(i));
      if (WholeRows(i)) in = cv::Rect(0, in.y, m_whole.width, in.height);
    }

    cv::Mat part;
    std::size_t next = first;
    // The nearest whole render on the way that is kept already.
    if (m_cache)
      for (std::size_t k = m_r.count; k-- > start + 1 && !part.data;)
        if (cv::Mat kept = Find(k); kept.data) part = kept(given[k - first]), next = k;
    if (!part.data) part = m_source.photo(given[0]);
    for (std::size_t i = next; i < m_r.count; ++i) {
      if (m_cancelled && m_cancelled()) throw RenderCancelled();
      const cv::Rect& in = given[i - first];
      const cv::Rect& out = given[i - first + 1];
      part = Apply(i, part, in)(out - in.tl());
    }
    return {region, part};
  }

 private:
  cv::Mat Find(std::size_t count) { return m_cache->Find(RenderCache::KeyOf(m_steps, {count, m_r.size, m_r.preview})); }

  cv::Rect Grown(const cv::Rect& r, int by) const {
    return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by) & m_whole;
  }

  // How far step `i`'s pixels read the picture before it.
  int ReachOf(std::size_t i) const {
    const EditStep& step = *m_steps[i];
    if (step.kind != EditStep::Kind::kFilter && step.kind != EditStep::Kind::kEffect) return 0;
    if (!step.effect) return 0;  // "None"
    switch (step.effect->fullSize) {
      case fx::FullSize::Carried:
        return 0;  // the look is fitted at the preview's size, and each pixel carried alone
      case fx::FullSize::RunOnPhoto:
        if (step.effect->reach >= 0) return step.effect->reach;
        break;
      default:
        break;
    }
    throw NeedsWhole();
  }

  bool WholeRows(std::size_t i) const {
    const fx::Effect* effect = m_steps[i]->effect;
    return effect && effect->fullSize == fx::FullSize::RunOnPhoto && effect->wholeRows;
  }

  // Renders at the preview's size, whole: what a carried row carries from.
  cv::Mat Preview(std::size_t count) const {
    return RenderSteps(m_source, m_steps, {count, m_r.preview, m_r.preview}, m_cache, m_cancelled);
  }

  cv::Mat Carried(const cv::Mat& before, const cv::Mat& after, const cv::Mat& part, const cv::Rect& at) const {
    // Pixels of another shape than those they replaced are enlarged whole.
    if (before.size() != after.size() || before.channels() != part.channels()) throw NeedsWhole();
    return fx::CarryEditPart(before, after, part, at, m_r.size);
  }

  cv::Mat Apply(std::size_t i, const cv::Mat& part, const cv::Rect& at) const {
    const EditStep& step = *m_steps[i];
    switch (step.kind) {
      case EditStep::Kind::kFilter: {
        const cv::Mat base = m_source.photo(at);
        if (!step.effect) return base;
        if (step.effect->fullSize == fx::FullSize::RunOnPhoto) return step.effect->run(base, step.args);
        if (step.effect->listItem && !m_source.seenLive.empty()) {
          const cv::Mat& live = m_source.seenLive;
          return fx::CarryEditPart(live, step.effect->run(live, step.args), base, at, m_r.size);
        }
        return fx::CarryEditPart(Preview(0), Preview(i + 1), base, at, m_r.size);
      }
      case EditStep::Kind::kEffect:
        if (step.effect->fullSize == fx::FullSize::RunOnPhoto) return step.effect->run(part, step.args);
        return Carried(Preview(i), Preview(i + 1), part, at);
      case EditStep::Kind::kPixels: {
        if (step.pixels.size() == m_r.size) return step.pixels(at);
        const cv::Size size = step.pixels.size();
        return Carried(RenderSteps(m_source, m_steps, {i, size, size}, m_cache, m_cancelled), step.pixels, part, at);
      }
      case EditStep::Kind::kMosaicStroke:
        return Stroke(*step.stroke, part, at);
      case EditStep::Kind::kGeometry:
        break;  // rendered whole, above
    }
    throw NeedsWhole();
  }

  cv::Mat Stroke(const MosaicStroke& stroke, const cv::Mat& part, const cv::Rect& at) const {
    const cv::Size size = stroke.paintedOn;
    if (size == m_r.size) throw NeedsWhole();  // painted square by square, not enlarged
    cv::Mat tiles;
    fx::MakeMosaic(RenderSteps(m_source, m_steps, {stroke.sourceSteps, size, size}, m_cache, m_cancelled), tiles,
                   stroke.cell);
    const PhotoMapping mapping{m_source.photo.size(), size};
    std::vector<cv::Rect> squares;
    squares.reserve(stroke.squares.size());
    for (const cv::Rect2d& square : stroke.squares) squares.push_back(mapping.ToPicture(square));
    cv::Mat canvas = part.clone();
    fx::PaintMosaicEnlargedPart(canvas, at.tl(), m_r.size, tiles, squares);
    return canvas;
  }

  const PhotoSource& m_source;
  const EditSteps& m_steps;
  const RenderRequest m_r;
  RenderCache* m_cache;
  const std::function<bool()>& m_cancelled;
  const cv::Rect m_whole;
};

}  // namespace

RenderedPart RenderRegion(const PhotoSource& source, const EditSteps& steps, const RenderRequest& request,
                          const cv::Rect& region, RenderCache* cache, const std::function<bool()>& cancelled) {
  // A step that moves pixels may give the whole another size than asked.
  const auto all = [](const cv::Mat& picture) { return RenderedPart{cv::Rect(cv::Point(), picture.size()), picture}; };
  if (cache)
    if (cv::Mat kept = cache->Find(RenderCache::KeyOf(steps, request)); kept.data) return all(kept);
  const cv::Rect inside = region & cv::Rect(cv::Point(), request.size);
  try {
    if (!inside.empty()) return PartRenderer(source, steps, request, cache, cancelled).Render(inside);
  } catch (const NeedsWhole&) {
  }
  return all(RenderSteps(source, steps, request, cache, cancelled));
}
