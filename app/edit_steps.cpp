#include "app/edit_steps.h"

#include <limits>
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

// Marks the cache's key of a moved photo, which no stroke's squares reach.
constexpr std::size_t kMovedPhoto = std::numeric_limits<std::size_t>::max();

// The size a picture must have before `edit` for it to have `after` once
// the edit is made, the photo being `photo` pixels before it: a crop is
// made at the scale the picture after it has.
cv::Size SizeBefore(const fx::GeometryEdit& edit, cv::Size photo, cv::Size after) {
  switch (edit.kind) {
    case fx::GeometryEdit::Kind::RotateLeft:
    case fx::GeometryEdit::Kind::RotateRight: return {after.height, after.width};
    case fx::GeometryEdit::Kind::Flip: return after;
    case fx::GeometryEdit::Kind::Crop: break;
  }
  if (after == edit.crop.size()) return photo;
  const auto scaled = [](int side, int to, int from) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) * to / from)));
  };
  return {scaled(photo.width, after.width, edit.crop.width), scaled(photo.height, after.height, edit.crop.height)};
}

// `edit` made on a picture of the photo (of `photo` pixels) at another
// scale: the turns and the mirror exactly, a crop on the pixels that cover
// its rectangle there.
cv::Mat MovedAtScale(const fx::GeometryEdit& edit, cv::Size photo, const cv::Mat& picture) {
  if (edit.kind != fx::GeometryEdit::Kind::Crop || picture.size() == photo) return fx::Apply(edit, picture);
  return picture(fx::CropAtScale(edit.crop, photo, picture.size())).clone();
}

}  // namespace

cv::Mat PhotoAt(const PhotoSource& source, const EditSteps& steps, std::size_t count, cv::Size size,
                RenderCache* cache) {
  // Named by the last turn, mirror or crop among them.
  const EditStep* last = nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (GeometryOfStep(steps[i].get())) last = steps[i].get();
  if (!last && size == source.photo.size()) return source.photo;  // kept anyway: no budget for it
  const RenderCache::Key key = last ? RenderCache::Key{last->serial, kMovedPhoto, size, size}
                                    : RenderCache::KeyOf(steps, {0, size, size});
  if (cache)
    if (cv::Mat kept = cache->Find(key); kept.data) return kept;
  cv::Mat moved = source.photo;
  for (std::size_t i = 0; i < count; ++i)
    if (const auto edit = GeometryOfStep(steps[i].get())) moved = fx::Apply(*edit, moved);
  moved = PhotoAt(PhotoSource{moved, cv::Mat()}, size);
  if (cache) cache->Put(key, moved);
  return moved;
}

cv::Mat SeenLiveAt(const PhotoSource& source, const EditSteps& steps, std::size_t count) {
  cv::Mat live = source.seenLive;
  cv::Size photo = source.photo.size();
  for (std::size_t i = 0; i < count && !live.empty(); ++i)
    if (const auto edit = GeometryOfStep(steps[i].get())) {
      live = MovedAtScale(*edit, photo, live);
      photo = fx::SizeAfter(*edit, photo);
    }
  return live;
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
    // The last turn, mirror or crop since: what comes before it is made at
    // the photo's shape of its time, then moved.
    std::size_t geometry = r.count;
    for (std::size_t i = r.count; i-- > start;)
      if (m_steps[i]->kind == EditStep::Kind::kGeometry) {
        geometry = i;
        break;
      }
    const std::size_t first = geometry < r.count ? geometry + 1 : start;
    const std::size_t nearest = geometry < r.count ? first : start + 1;  // the first render at this shape
    cv::Mat picture;
    std::size_t next = first;
    // The nearest render on the way that is kept already.
    if (m_cache)
      for (std::size_t k = r.count; k-- > nearest && !picture.data;)
        if ((picture = m_cache->Find(RenderCache::KeyOf(m_steps, {k, r.size, r.preview}))).data) next = k;
    if (!picture.data) {
      picture = geometry < r.count ? Moved(geometry, r) : start == 0 ? Base(0, r.size) : Filter(start - 1, r);
      next = first;
    }
    for (std::size_t i = next; i < r.count; ++i) {
      if (m_cancelled && m_cancelled()) throw RenderCancelled();
      picture = Apply(i, picture, r);
    }
    if (m_cache) m_cache->Put(key, picture);
    return picture;
  }

 private:
  // The photo with the turns, mirrors and crops before step `count`, at `size`.
  cv::Mat Base(std::size_t count, cv::Size size) { return PhotoAt(m_source, m_steps, count, size, m_cache); }

  // Whether the picture before step `i` is the photo as its turns, mirrors
  // and crops left it, with nothing else made on it.
  bool OnlyMovedBefore(std::size_t i) const {
    while (i-- > 0) {
      const EditStep& step = *m_steps[i];
      if (step.kind == EditStep::Kind::kGeometry) continue;
      return step.kind == EditStep::Kind::kFilter && !step.effect;  // "None"
    }
    return true;
  }

  // The picture after the turn, mirror or crop of step `i`, at the request's
  // size. The picture before it is made at the size that gives that size,
  // so the photo's own pixels are moved at the photo's own size, and a crop
  // of the fitted picture is the cropped photo fitted again; its looks are
  // those of the fit they were seen at.
  cv::Mat Moved(std::size_t i, const RenderRequest& r) {
    if (OnlyMovedBefore(i)) return Base(i + 1, r.size);
    const EditStep& step = *m_steps[i];
    const fx::GeometryEdit edit = *GeometryOfStep(&step);
    const cv::Size photo = PhotoSizeAfter(m_steps, i, m_source.photo.size());
    const cv::Size preview = step.judgedAt.area() > 0 ? step.judgedAt : SizeBefore(edit, photo, r.preview);
    const cv::Mat before = Render({i, SizeBefore(edit, photo, r.size), preview});
    cv::Mat moved = MovedAtScale(edit, photo, before);
    if (moved.size() != r.size) cv::resize(moved, moved, r.size, 0, 0, cv::INTER_LINEAR);
    return moved;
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
    const cv::Mat base = Base(i, r.size);
    if (!step.effect) return base;  // "None"
    if (RunsAtAnySize(*step.effect)) return step.effect->run(base, ArgsAt(step, r));
    // A camera picture's list filter runs at the scale it was seen live at.
    if (step.effect->listItem && !m_source.seenLive.empty()) {
      const cv::Mat live = LiveAt(i);
      const cv::Mat edited = step.effect->run(live, step.args);
      return live.size() == r.size ? edited : fx::CarryEdit(live, edited, base);
    }
    if (r.size == r.preview) return step.effect->run(base, step.args);
    return fx::CarryEdit(Base(i, r.preview), PreviewAfter(i, r), base);
  }

  cv::Mat LiveAt(std::size_t i) const { return SeenLiveAt(m_source, m_steps, i); }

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
        return Stroke(i, sofar, r);
      case EditStep::Kind::kGeometry:
        break;  // made by Render itself, at the shape before it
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
  cv::Mat Stroke(std::size_t i, const cv::Mat& sofar, const RenderRequest& r) {
    const MosaicStroke& stroke = *m_steps[i]->stroke;
    const cv::Size at = stroke.paintedOn;
    cv::Mat tiles;
    fx::MakeMosaic(Render({stroke.sourceSteps, at, at}), tiles, stroke.cell);
    const PhotoMapping mapping{PhotoSizeAfter(m_steps, i, m_source.photo.size()), at};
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
