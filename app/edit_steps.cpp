#include "app/edit_steps.h"

#include <opencv2/imgproc.hpp>

#include "app/photo_mapping.h"
#include "app/render_cache.h"
#include "effects/carry_edit.h"
#include "effects/mosaic.h"

std::size_t EditStep::Bytes() const {
  std::size_t bytes = sizeof(EditStep) + args.settings.size() * 48 + args.donor.size();
  if (stroke) bytes += sizeof(MosaicStroke) + stroke->squares.capacity() * sizeof(cv::Rect2d);
  if (args.faces)
    bytes += (args.faces->donorLandmarks.size() + args.faces->targetLandmarks.size()) * sizeof(cv::Point2f);
  if (!pixels.empty()) bytes += pixels.total() * pixels.elemSize();
  return bytes;
}

cv::Mat PhotoAt(const PhotoSource& source, cv::Size size) {
  if (source.photo.size() == size) return source.photo;
  cv::Mat scaled;
  cv::resize(source.photo, scaled, size, 0, 0, cv::INTER_LINEAR);
  return scaled;
}

namespace {

class Renderer {
 public:
  Renderer(const PhotoSource& source, const EditSteps& steps, RenderCache* cache,
           const std::function<bool()>& cancelled)
      : m_source(source), m_steps(steps), m_cache(cache), m_cancelled(cancelled) {}

  cv::Mat Render(const RenderRequest& r) {
    const RenderCache::Key key = RenderCache::KeyOf(m_steps, r);
    if (m_cache)
      if (cv::Mat kept = m_cache->Find(key); kept.data) return kept;
    // A filter starts from the photo again: nothing before the last one counts.
    std::size_t start = r.count;
    while (start > 0 && m_steps[start - 1]->kind != EditStep::Kind::kFilter) --start;
    cv::Mat picture;
    std::size_t next = start;
    // The nearest render on the way that is kept already.
    if (m_cache)
      for (std::size_t k = r.count; k-- > start + 1 && !picture.data;)
        if ((picture = m_cache->Find(RenderCache::KeyOf(m_steps, {k, r.size, r.preview}))).data) next = k;
    if (!picture.data) {
      picture = start == 0 ? Base(r.size) : Filter(start - 1, r);
      next = start;
    }
    for (std::size_t i = next; i < r.count; ++i) {
      if (m_cancelled && m_cancelled()) throw RenderCancelled();
      picture = Apply(i, picture, r);
    }
    if (m_cache) m_cache->Put(key, picture);
    return picture;
  }

 private:
  cv::Mat Base(cv::Size size) {
    if (size == m_source.photo.size()) return m_source.photo;  // kept anyway: no budget for it
    const RenderRequest photoAlone{0, size, size};
    if (m_cache)
      if (cv::Mat kept = m_cache->Find(RenderCache::KeyOf(m_steps, photoAlone)); kept.data) return kept;
    cv::Mat base = PhotoAt(m_source, size);
    if (m_cache) m_cache->Put(RenderCache::KeyOf(m_steps, photoAlone), base);
    return base;
  }

  // The picture at the preview's size before step `i` and after it: what a
  // carried row carries from.
  cv::Mat PreviewBefore(std::size_t i, const RenderRequest& r) { return Render({i, r.preview, r.preview}); }
  cv::Mat PreviewAfter(std::size_t i, const RenderRequest& r) { return Render({i + 1, r.preview, r.preview}); }

  // The step's settings for a picture of the request's size, when its row
  // scales them.
  static fx::EffectArgs ArgsAt(const EditStep& step, const RenderRequest& r) {
    fx::EffectArgs args = step.args;
    if (step.effect->fullSize != fx::FullSize::ScaledSettings || r.size == r.preview) return args;
    const double scale = static_cast<double>(r.size.width) / r.preview.width;
    for (const fx::IntSetting* setting : step.effect->settings)
      args.Set(*setting, setting->ScaledBy(scale, step.args.Get(*setting)));
    return args;
  }

  static bool RunsAtAnySize(const fx::Effect& effect) {
    return effect.fullSize == fx::FullSize::RunOnPhoto || effect.fullSize == fx::FullSize::ScaledSettings;
  }

  cv::Mat Filter(std::size_t i, const RenderRequest& r) {
    if (m_cancelled && m_cancelled()) throw RenderCancelled();
    const EditStep& step = *m_steps[i];
    const cv::Mat base = Base(r.size);
    if (!step.effect) return base;  // "None"
    if (RunsAtAnySize(*step.effect)) return step.effect->run(base, ArgsAt(step, r));
    // A camera picture's list filter runs at the scale it was seen live at.
    if (step.effect->listItem && !m_source.seenLive.empty()) {
      const cv::Mat& live = m_source.seenLive;
      const cv::Mat edited = step.effect->run(live, step.args);
      return live.size() == r.size ? edited : fx::CarryEdit(live, edited, base);
    }
    if (r.size == r.preview) return step.effect->run(base, step.args);
    return fx::CarryEdit(Base(r.preview), PreviewAfter(i, r), base);
  }

  cv::Mat Apply(std::size_t i, const cv::Mat& sofar, const RenderRequest& r) {
    const EditStep& step = *m_steps[i];
    switch (step.kind) {
      case EditStep::Kind::kFilter:
        return Filter(i, r);
      case EditStep::Kind::kEffect:
        if (r.size == r.preview || RunsAtAnySize(*step.effect)) return step.effect->run(sofar, ArgsAt(step, r));
        if (step.effect->fullSize == fx::FullSize::RemadeFromFaces && step.args.faces) {
          try {
            return step.effect->run(sofar, step.args);
          } catch (const fx::EffectRefused&) {
            // Should the face not go onto this picture, it is carried over
            // from the preview, as it looked there.
          }
        }
        return Carried(PreviewBefore(i, r), PreviewAfter(i, r), sofar);
      case EditStep::Kind::kPixels: {
        if (step.pixels.size() == r.size) return step.pixels;
        const cv::Size at = step.pixels.size();
        return Carried(Render({i, at, at}), step.pixels, sofar);
      }
      case EditStep::Kind::kMosaicStroke:
        return Stroke(*step.stroke, sofar, r);
    }
    return sofar;
  }

  static cv::Mat Carried(const cv::Mat& before, const cv::Mat& after, const cv::Mat& sofar) {
    if (before.size() != after.size() || before.channels() != sofar.channels()) {
      // Pixels of another shape than the picture they replaced: nothing
      // to carry, only to enlarge.
      cv::Mat enlarged;
      cv::resize(after, enlarged, sofar.size(), 0, 0, cv::INTER_LINEAR);
      return enlarged;
    }
    return fx::CarryEdit(before, after, sofar);
  }

  // The stroke's mosaic is made where it was painted, of the picture it
  // was painted over, and enlarged from there to any other size.
  cv::Mat Stroke(const MosaicStroke& stroke, const cv::Mat& sofar, const RenderRequest& r) {
    const cv::Size at = stroke.paintedOn;
    cv::Mat tiles;
    fx::MakeMosaic(Render({stroke.sourceSteps, at, at}), tiles, stroke.cell);
    const PhotoMapping mapping{m_source.photo.size(), at};
    std::vector<cv::Rect> squares;
    squares.reserve(stroke.squares.size());
    for (const cv::Rect2d& square : stroke.squares) squares.push_back(mapping.ToPicture(square));
    cv::Mat canvas = sofar.clone();
    if (r.size == at) {
      for (const cv::Rect& square : squares) fx::PaintMosaic(canvas, tiles, square);
    } else {
      fx::PaintMosaicEnlarged(canvas, tiles, squares);
    }
    return canvas;
  }

  const PhotoSource& m_source;
  const EditSteps& m_steps;
  RenderCache* m_cache;
  const std::function<bool()>& m_cancelled;
};

}  // namespace

cv::Mat RenderSteps(const PhotoSource& source, const EditSteps& steps, const RenderRequest& request,
                    RenderCache* cache, const std::function<bool()>& cancelled) {
  return Renderer(source, steps, cache, cancelled).Render(request);
}
