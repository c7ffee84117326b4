#include "app/image_state.h"

#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <set>

#include "effects/carry_edit.h"
#include "effects/mosaic.h"

ImageState ImageState::Opened(cv::Mat photo, std::string path, PhotoMetadata metadata) {
  ImageState state;
  state.MarkEdited();
  state.m_strImagePath = std::move(path);
  state.m_metadata = std::move(metadata);
  state.m_nOrigWidth = photo.cols;
  state.m_nOrigHeight = photo.rows;
  state.m_matPhoto = photo;
  state.m_matWorking = std::move(photo);
  return state;
}

ImageState ImageState::FromCamera(cv::Mat picture, cv::Size area, cv::Mat seenLive) {
  ImageState state = Opened(std::move(picture), std::string());
  state.m_matSeenLive = std::move(seenLive);
  state.FitTo(area);
  return state;
}

cv::Size ImageState::FittedSize(cv::Size area) const {
  const int W = area.width;
  const int H = area.height;
  const int cols = m_matWorking.cols;
  const int rows = m_matWorking.rows;
  if (cols <= W && rows <= H) return {cols, rows};
  float s;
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
  const cv::Size fitted = FittedSize(area);
  if (fitted == m_matWorking.size() || fitted.area() == 0) return;
  cv::Mat scaled;
  cv::resize(m_matWorking, scaled, fitted, 0, 0, cv::INTER_LINEAR);
  SetWorking(scaled);
}

void ImageState::MarkEdited() {
  static std::uint64_t last = 0;  // the window's thread alone makes edits
  m_nEdit = ++last;
}

void ImageState::MakeFilterBase() { m_matFilterBase = m_matWorking.clone(); }

void ImageState::ReplaceWorking(cv::Mat image) {
  AddStep({EditStep::Kind::kEffect, nullptr, {}, m_matWorking, image, {}, {}});
  SetWorking(std::move(image));
}

void ImageState::SetWorking(cv::Mat image, Canvas canvas) {
  const bool painting = canvas == Canvas::kKeeps && MosaicActive();
  m_matWorking = std::move(image);
  if (painting) {
    m_matMosaicPainted = m_matWorking;
  } else {
    EndMosaic();
  }
}

const cv::Mat& ImageState::FilterInput(const fx::Effect& filter) const {
  // A filter that makes each pixel from that pixel alone looks the same at
  // any scale, and runs on the photo itself at "Save".
  const bool scaleMatters = filter.fullSize == fx::FullSize::Carried;
  return scaleMatters && !m_matSeenLive.empty() ? m_matSeenLive : m_matFilterBase;
}

void ImageState::ApplyFilter(int index, const fx::Effect* filter, cv::Mat result, const fx::EffectArgs& args) {
  if (index == 0 || !filter) {
    SetWorking(m_matFilterBase.clone());
    m_nFilterIndex = index;
    AddStep({EditStep::Kind::kFilter, nullptr, args, m_matFilterBase, m_matWorking, {}, {}});
    return;
  }
  // The step keeps what the filter ran on and made of it, so "Save" carries
  // the look from the scale it was made at.
  const cv::Mat& input = FilterInput(*filter);
  cv::Mat picture = input.size() == m_matFilterBase.size() ? result : fx::CarryEdit(input, result, m_matFilterBase);
  AddStep({EditStep::Kind::kFilter, filter, args, input, result, {}, {}});
  SetWorking(std::move(picture));
  m_nFilterIndex = index;
}

void ImageState::ApplyEffect(const fx::Effect& effect, const fx::EffectArgs& args, cv::Mat result) {
  const bool fromBase = effect.input == fx::EffectInput::FilterBase;
  AddStep({fromBase ? EditStep::Kind::kFilter : EditStep::Kind::kEffect, &effect, args, InputOf(effect), result, {},
           {}});
  SetWorking(std::move(result), fromBase ? Canvas::kEnds : Canvas::kKeeps);
}

void ImageState::AddStep(EditStep step) {
  if (step.kind == EditStep::Kind::kFilter) m_steps.clear();
  m_steps.push_back(std::make_shared<const EditStep>(std::move(step)));
}

cv::Mat ImageState::RenderForSave(const std::function<bool()>& cancelled) const {
  // A state made without a photo of its own (a test's) has only its picture.
  cv::Mat picture = m_matPhoto.empty() ? m_matWorking : RenderAtFullSize(m_matPhoto, m_steps, cancelled);
  if (picture.size() == SaveSize()) return picture;
  cv::Mat scaled;
  cv::resize(picture, scaled, SaveSize(), 0, 0, cv::INTER_LINEAR);
  return scaled;
}

namespace {

bool StrokeUnderWay(const EditSteps& steps) {
  return !steps.empty() && steps.back()->kind == EditStep::Kind::kMosaicStroke && steps.back()->brushes;
}

}  // namespace

ImageState ImageState::ForRendering() const {
  ImageState copy = *this;
  if (StrokeUnderWay(m_steps)) {
    auto stroke = std::make_shared<EditStep>(*m_steps.back());
    stroke->brushes = std::make_shared<std::vector<cv::Rect>>(*stroke->brushes);
    copy.m_steps.back() = std::move(stroke);
  }
  // Without a photo of its own the picture is what renders, canvas or not.
  if (m_matPhoto.empty()) copy.m_matWorking = m_matWorking.clone();
  return copy;
}

std::pair<std::uint64_t, std::size_t> ImageState::RenderKey() const {
  return {m_nEdit, StrokeUnderWay(m_steps) ? m_steps.back()->brushes->size() : 0};
}

void ImageState::StartMosaic(int cell) {
  cv::Mat tiles;
  fx::MakeMosaic(m_matWorking, tiles, cell);
  m_matMosaicSource = m_matWorking;
  m_matMosaicTiles = tiles;
  m_matMosaicPainted = m_matMosaicSource.clone();
  // From here on the strokes are in the working image, and so in "Save".
  m_matWorking = m_matMosaicPainted;
}

bool ImageState::MosaicActive() const {
  return !m_matMosaicTiles.empty() && m_matMosaicPainted.data == m_matWorking.data;
}

void ImageState::EndMosaic() {
  m_matMosaicSource.release();
  m_matMosaicTiles.release();
  m_matMosaicPainted.release();
}

void ImageState::BeginStroke() {
  m_matMosaicPainted = m_matMosaicPainted.clone();
  m_matWorking = m_matMosaicPainted;
  EditStep stroke;
  stroke.kind = EditStep::Kind::kMosaicStroke;
  stroke.tiles = m_matMosaicTiles;
  stroke.brushes = std::make_shared<std::vector<cv::Rect>>();
  AddStep(std::move(stroke));
}

void ImageState::PaintMosaic(const cv::Rect& brush) {
  fx::PaintMosaic(m_matMosaicPainted, m_matMosaicTiles, brush);
  // The stroke's squares grow with its canvas, which it paints in place.
  if (!m_steps.empty() && m_steps.back()->kind == EditStep::Kind::kMosaicStroke)
    m_steps.back()->brushes->push_back(brush);
}

namespace {

std::size_t BufferBytes(const cv::Mat& m) { return m.u ? m.u->size : m.total() * m.elemSize(); }

}  // namespace

// The photo is left out: every state of it shares it, the one on screen too.
std::vector<const cv::Mat*> ImageState::Pictures() const {
  std::vector<const cv::Mat*> pictures = {&m_matWorking,      &m_matFilterBase,  &m_matSeenLive,
                                          &m_matMosaicSource, &m_matMosaicTiles, &m_matMosaicPainted};
  for (const auto& step : m_steps) {
    pictures.push_back(&step->before);
    pictures.push_back(&step->after);
    pictures.push_back(&step->tiles);
    if (step->args.faces) pictures.push_back(&step->args.faces->donor);
  }
  return pictures;
}

std::size_t ImageState::PixelBytesBeyond(const ImageState* other) const {
  std::set<const void*> seen;
  if (other)
    for (const cv::Mat* m : other->Pictures())
      if (m->data) seen.insert(m->datastart);
  std::size_t bytes = 0;
  for (const cv::Mat* m : Pictures())
    if (m->data && seen.insert(m->datastart).second) bytes += BufferBytes(*m);
  return bytes;
}

namespace {

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty();
  if (a.size() != b.size() || a.type() != b.type()) return false;
  if (a.data == b.data) return true;
  for (int y = 0; y < a.rows; ++y)
    if (!std::equal(a.ptr(y), a.ptr(y) + a.cols * a.elemSize(), b.ptr(y))) return false;
  return true;
}

}  // namespace

bool ImageState::SamePicture(const ImageState& other) const { return SameBytes(m_matWorking, other.m_matWorking); }

bool ImageState::operator==(const ImageState& o) const {
  return m_strImagePath == o.m_strImagePath && m_nOrigWidth == o.m_nOrigWidth &&
         m_nOrigHeight == o.m_nOrigHeight && m_nFilterIndex == o.m_nFilterIndex &&
         MosaicActive() == o.MosaicActive() && SameBytes(m_matWorking, o.m_matWorking) &&
         SameBytes(m_matFilterBase, o.m_matFilterBase) && SameBytes(m_matSeenLive, o.m_matSeenLive) &&
         SameBytes(m_matMosaicSource, o.m_matMosaicSource) &&
         SameBytes(m_matMosaicTiles, o.m_matMosaicTiles) && SameBytes(m_matMosaicPainted, o.m_matMosaicPainted);
}
