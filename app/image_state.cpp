/*
 * Holds a decoded photo and the list of steps that make the picture from it, and renders that list
 * at the fitted size for the window or at the save size for the file. An edit adds its step first;
 * then its finished pixels go to SetWorking, a stroke's canvas becomes the picture, or Rerender
 * makes the picture from the list. Turns and crops settle a new fit in between, because Rerender
 * works at m_fitted. Copies of a state share the photo, the cache and the step objects, but each
 * has its own list.
 */
#include "app/image_state.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <opencv2/imgproc.hpp>

#include "app/photo_mapping.h"
#include "effects/carry_edit.h"
#include "effects/mosaic.h"

ImageState ImageState::Opened(cv::Mat photo, std::string path, PhotoMetadata metadata) {
  ImageState state;
  state.MarkEdited();
  state.m_strImagePath = std::move(path);
  state.m_metadata = std::move(metadata);
  state.m_nOrigWidth = photo.cols;
  state.m_nOrigHeight = photo.rows;
  state.m_fitted = photo.size();
  state.m_matWorking = photo;
  state.m_matFilterBase = photo;
  state.m_cache = std::make_shared<RenderCache>(RenderBudget(photo.size()));
  // Moved from only here, after the size and the two images above were taken from it; all three
  // are headers on the same pixels.
  state.m_source = std::make_shared<PhotoSource>(PhotoSource{std::move(photo), cv::Mat()});
  return state;
}

ImageState ImageState::FromCamera(cv::Mat picture, cv::Size area, cv::Mat seenLive) {
  ImageState state = Opened(std::move(picture), std::string());
  // Set here as well, since FitTo renders nothing when the picture already fits the area.
  state.m_matSeenLive = seenLive;
  // The source is shared as const, so it is replaced by a new one, before FitTo renders from it.
  state.m_source = std::make_shared<PhotoSource>(PhotoSource{state.Photo(), std::move(seenLive)});
  state.FitTo(area);
  return state;
}

ImageState ImageState::AtSteps(const EditSteps& steps, std::size_t count, std::uint64_t editId,
                               const std::optional<Brush>& brush) const {
  ImageState state = *this;
  // `count` must not be more than the length of `steps`.
  state.m_steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
  state.m_nEdit = editId;
  // SaveSize() is this state's, from the old list; Refit compares it with the size the new list
  // gives.
  state.Refit(SaveSize());  // undone or redone, a turn or a crop changes the shape
  state.Rerender();
  const bool fits = brush && brush->fitted == state.m_fitted && brush->sourceSteps <= count;
  state.m_brush = fits ? brush : std::nullopt;
  return state;
}

std::optional<ImageState::Brush> ImageState::BrushInUse() const { return m_brush; }

cv::Size ImageState::SaveSize() const { return PhotoSizeAfter(m_steps, m_steps.size(), {m_nOrigWidth, m_nOrigHeight}); }

cv::Size ImageState::FittedSize(cv::Size area) const {
  const int W = area.width;
  const int H = area.height;
  const int cols = SaveSize().width;
  const int rows = SaveSize().height;
  if (cols <= W && rows <= H) return {cols, rows};
  float s;
  // With both sides too long the smaller ratio wins: 4000 x 2000 into 1000 x 800 gives 0.25 and
  // 0.4, so 1000 x 500.
  if (cols > W && rows > H) {
    s = std::min(static_cast<float>(W) / static_cast<float>(cols),
                 static_cast<float>(H) / static_cast<float>(rows));
  } else if (cols > W) {
    s = static_cast<float>(W) / static_cast<float>(cols);
  } else {
    s = static_cast<float>(H) / static_cast<float>(rows);
  }
  if (cols * s <= 0) return {0, 0};  // a picture area of no size
  // A very long, thin photo keeps at least one pixel across.
  return {std::max(static_cast<int>(cols * s), 1), std::max(static_cast<int>(rows * s), 1)};
}

void ImageState::FitTo(cv::Size area) {
  // Kept even when the fit stays the same, because Refit fits a later turn or crop into it.
  m_area = area;
  const cv::Size fitted = FittedSize(area);
  if (fitted == m_fitted || fitted.area() == 0) return;
  m_fitted = fitted;
  EndMosaic();
  Rerender();
}

void ImageState::Rerender() {
  // With no photo there is nothing to render from, and the present picture has to stay.
  if (m_source->photo.empty()) return;
  m_matFilterBase = PhotoAt(*m_source, m_steps, m_steps.size(), m_fitted, m_cache.get());
  m_matSeenLive = SeenLiveAt(*m_source, m_steps, m_steps.size());
  m_matWorking = RenderAt(m_fitted);
}

void ImageState::Refit(cv::Size before) {
  const cv::Size now = SaveSize();
  if (now == before && m_fitted.area() > 0) return;
  if (m_area.area() > 0) {
    m_fitted = FittedSize(m_area);
    return;
  }
  // The fit keeps its scale: 4000 x 3000 shown at 1000 x 750 is 0.25, so after a quarter turn 3000
  // x 4000 is shown at 750 x 1000.
  const double scale = before.width > 0 ? static_cast<double>(m_fitted.width) / before.width : 1.0;
  m_fitted = {std::max(1, static_cast<int>(std::lround(now.width * scale))),
              std::max(1, static_cast<int>(std::lround(now.height * scale)))};
}

void ImageState::ApplyGeometry(const fx::Effect& row, const fx::EffectArgs& args) {
  const cv::Size before = SaveSize();
  EditStep step;
  step.kind = EditStep::Kind::kGeometry;
  step.effect = &row;
  step.args.rect = args.rect;
  step.judgedAt = m_fitted;
  // Checked before anything of the state is touched, so that a refusal has nothing to undo.
  const fx::GeometryEdit edit = fx::GeometryOf(row, step.args);
  if (!fx::Fits(edit, before))
    throw fx::EffectRefused("The crop is not inside the photo, which is " + std::to_string(before.width) + " x " +
                            std::to_string(before.height) + " pixels.");
  AddStep(std::move(step));
  EndMosaic();
  // Refit needs the step in the list, as SaveSize reads it from there, and Rerender needs the fit
  // that Refit sets.
  Refit(before);
  Rerender();
}

void ImageState::MarkEdited() {
  // One counter serves all states, so edits of two photos never share an id; the first is 1, and 0
  // is left to a state never marked.
  static std::uint64_t last = 0;  // the window's thread alone makes edits
  m_nEdit = ++last;
}

int ImageState::FilterIndex() const {
  // From the newest step back, so the last choice wins; an entry emptied by AddStep ends the
  // search.
  for (auto step = m_steps.rbegin(); step != m_steps.rend() && *step; ++step)
    if ((*step)->listItem >= 0) return (*step)->listItem;
  return 0;
}

void ImageState::ReplaceWorking(cv::Mat image) {
  EditStep step;
  step.kind = EditStep::Kind::kPixels;
  step.pixels = image;
  // The step goes in before SetWorking, whose cache key is made from the list.
  AddStep(std::move(step));
  SetWorking(std::move(image));
}

void ImageState::SetWorking(cv::Mat image, Canvas canvas) {
  m_matWorking = std::move(image);
  // The key names the fitted size, so an image of another size must not be stored under it.
  if (m_matWorking.size() == m_fitted)
    m_cache->Put(RenderCache::KeyOf(m_steps, {m_steps.size(), m_fitted, m_fitted}), m_matWorking);
  if (canvas == Canvas::kEnds) EndMosaic();
}

const cv::Mat& ImageState::FilterInput(const fx::Effect& filter) const {
  // A filter that makes each pixel from that pixel alone looks the same at
  // any scale, and runs on the photo itself at "Save".
  const bool scaleMatters = filter.fullSize == fx::FullSize::Carried;
  return scaleMatters && !m_matSeenLive.empty() ? m_matSeenLive : m_matFilterBase;
}

void ImageState::ApplyFilter(int index, const fx::Effect* filter, cv::Mat result, const fx::EffectArgs& args) {
  EditStep step;
  step.kind = EditStep::Kind::kFilter;
  step.listItem = index;
  step.args = args;
  // "None" is a step too: as a filter it empties the earlier edits, and the filter base becomes
  // the picture.
  if (index == 0 || !filter) {
    AddStep(std::move(step));
    SetWorking(m_matFilterBase);
    return;
  }
  // The step's render is the filter's result brought to the fit, as the
  // render itself would make it.
  const cv::Mat& input = FilterInput(*filter);
  // A filter that ran on the live-size picture has its change carried to the filter base; at equal
  // sizes the result serves as it is.
  cv::Mat picture = input.size() == m_matFilterBase.size() ? result : fx::CarryEdit(input, result, m_matFilterBase);
  step.effect = filter;
  AddStep(std::move(step));
  SetWorking(std::move(picture));
}

void ImageState::ApplyEffect(const fx::Effect& effect, const fx::EffectArgs& args, cv::Mat result) {
  const bool fromBase = effect.input == fx::EffectInput::FilterBase;
  EditStep step;
  step.kind = fromBase ? EditStep::Kind::kFilter : EditStep::Kind::kEffect;
  // Only the address is kept, so the row must outlive the states that hold this step.
  step.effect = &effect;
  // Oil painting leaves the list showing the item it showed.
  if (fromBase) step.listItem = FilterIndex();
  step.args = args;
  // The step outlives this call, and a later render must not follow pointers meant for this run
  // alone.
  step.args.progress = nullptr;
  step.args.facesFound = nullptr;
  AddStep(std::move(step));
  SetWorking(std::move(result), fromBase ? Canvas::kEnds : Canvas::kKeeps);
}

void ImageState::AddStep(EditStep step) {
  // A filter starts from the photo as its turns and crops left it.
  if (step.kind == EditStep::Kind::kFilter)
    for (auto& moot : m_steps)
      if (moot && moot->kind != EditStep::Kind::kGeometry) moot.reset();
  // Moot steps are emptied, not erased, so that counts into the list stay right: a turn, an effect
  // and then a filter leave turn, null, filter, still three entries. Other states' lists keep
  // their own pointers to the emptied steps.
  m_steps.push_back(std::make_shared<const EditStep>(std::move(step)));
}

cv::Mat ImageState::RenderAt(cv::Size size, const std::function<bool()>& cancelled) const {
  return RenderSteps(*m_source, m_steps, {m_steps.size(), size, m_fitted}, m_cache.get(), cancelled);
}

cv::Mat ImageState::RenderForSave(const std::function<bool()>& cancelled) const {
  // A state made without a photo of its own (a test's) has only its picture.
  cv::Mat picture = m_source->photo.empty() ? m_matWorking : RenderAt(SaveSize(), cancelled);
  if (picture.size() == SaveSize()) return picture;
  cv::Mat scaled;
  cv::resize(picture, scaled, SaveSize(), 0, 0, cv::INTER_LINEAR);
  return scaled;
}

RenderedPart ImageState::RenderPartForSave(const cv::Rect& region, const std::function<bool()>& cancelled) const {
  // A crop or turn that changed the photo's size has the picture made whole, so the caller must go
  // by the rectangle returned, not by `region`.
  if (m_source->photo.empty() || m_source->photo.size() != SaveSize()) {
    cv::Mat whole = RenderForSave(cancelled);
    return {cv::Rect(cv::Point(), whole.size()), whole};
  }
  return RenderRegion(*m_source, m_steps, {m_steps.size(), SaveSize(), m_fitted}, region, m_cache.get(), cancelled);
}

namespace {

// True as long as a stroke is the last step, even with the button up. The last entry can be null
// when AtSteps cuts the list among emptied steps.
bool StrokeUnderWay(const EditSteps& steps) {
  return !steps.empty() && steps.back() && steps.back()->kind == EditStep::Kind::kMosaicStroke;
}

}  // namespace

ImageState ImageState::ForRendering() const {
  ImageState copy = *this;
  if (StrokeUnderWay(m_steps)) {
    // The same step, its serial too, with the squares painted so far.
    auto stroke = std::make_shared<EditStep>(*m_steps.back());
    // Copying the step copies only the pointer to its stroke; without this second copy AddSquare
    // would grow the list that the other thread is reading.
    stroke->stroke = std::make_shared<MosaicStroke>(*stroke->stroke);
    copy.m_steps.back() = std::move(stroke);
  }
  // Without a photo of its own the picture is what renders, canvas or not.
  if (m_source->photo.empty()) copy.m_matWorking = m_matWorking.clone();
  return copy;
}

std::pair<std::uint64_t, std::size_t> ImageState::RenderKey() const {
  // Squares are added without a new edit id, so their number tells the moments of a stroke apart:
  // edit 7 goes from {7, 12} to {7, 13}.
  return {m_nEdit, StrokeUnderWay(m_steps) ? m_steps.back()->stroke->squares.size() : 0};
}

// Strokes come after this count: a brush taken up after 3 steps still has its mosaic made from
// those 3 when strokes are steps 4 and 5.
void ImageState::TakeUpBrush(int cell) { m_brush = Brush{m_steps.size(), cell, m_fitted}; }

cv::Mat ImageState::RenderedAfter(std::size_t count) const {
  return RenderSteps(*m_source, m_steps, {count, m_fitted, m_fitted}, m_cache.get());
}

void ImageState::AddStroke(MosaicStroke stroke, cv::Mat canvas) {
  EditStep step;
  step.kind = EditStep::Kind::kMosaicStroke;
  step.stroke = std::make_shared<MosaicStroke>(std::move(stroke));
  AddStep(std::move(step));
  // Not through SetWorking, which would put away the brush and cache an image that is still being
  // painted in place.
  m_matWorking = std::move(canvas);
}

void ImageState::AddSquare(const cv::Rect& square) {
  // The stroke's squares grow with its canvas, which its tool paints in place.
  if (!StrokeUnderWay(m_steps)) return;
  MosaicStroke& stroke = *m_steps.back()->stroke;
  // Kept in the photo's pixels, not the picture's, so that the stroke does not depend on the fit
  // it was painted at.
  stroke.squares.push_back(PhotoMapping{SaveSize(), stroke.paintedOn}.ToPhoto(square));
}

namespace {

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty();
  if (a.size() != b.size() || a.type() != b.type()) return false;
  // Size and type are equal by now, so images that start at the same address need no walk through
  // their rows.
  if (a.data == b.data) return true;
  for (int y = 0; y < a.rows; ++y)
    if (!std::equal(a.ptr(y), a.ptr(y) + a.cols * a.elemSize(), b.ptr(y))) return false;
  return true;
}

bool SameBrush(const std::optional<ImageState::Brush>& a, const std::optional<ImageState::Brush>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->sourceSteps == b->sourceSteps && a->cell == b->cell && a->fitted == b->fitted;
}

}  // namespace

bool ImageState::SamePicture(const ImageState& other) const { return SameBytes(m_matWorking, other.m_matWorking); }

bool ImageState::operator==(const ImageState& o) const {
  // The cheap comparisons come first, so that differing paths or sizes spare the walk through the
  // pixels.
  return m_strImagePath == o.m_strImagePath && m_nOrigWidth == o.m_nOrigWidth &&
         m_nOrigHeight == o.m_nOrigHeight && FilterIndex() == o.FilterIndex() &&
         SameBrush(m_brush, o.m_brush) && SameBytes(m_matWorking, o.m_matWorking) &&
         SameBytes(m_matFilterBase, o.m_matFilterBase) && SameBytes(m_source->seenLive, o.m_source->seenLive);
}
