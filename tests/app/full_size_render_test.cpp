// "Save" makes the window's edit again on the photo at its own size: the
// saved picture looks as the preview did and keeps the photo's detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "effect_table/effect_table.h"
#include "effect_table/face_landmarks_effect.h"
#include "effect_table/face_swap_effect.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"

namespace {

cv::Mat TestPhoto(const char* name) {
  return cv::imread(std::string(ORLENA_TEST_DATA) + "/" + name, cv::IMREAD_COLOR);
}

// A portrait at the size of a camera's photo, for the look: its detail is
// no finer than the fitted copy's pixels, so the screen shows all of it.
cv::Mat Portrait() {
  cv::Mat photo;
  cv::resize(TestPhoto("astronaut.png"), photo, cv::Size(1200, 1200), 0, 0, cv::INTER_CUBIC);
  return photo;
}

// Where PhotoWithFinePrint() has its print.
const cv::Rect kPrint(40, 40, 700, 330);

// Texture from a real photo under lines of print a few pixels high: the
// detail a screen-sized copy loses.
cv::Mat PhotoWithFinePrint() {
  cv::Mat photo;
  cv::resize(TestPhoto("baboon.jpg"), photo, cv::Size(1200, 900), 0, 0, cv::INTER_CUBIC);
  cv::rectangle(photo, kPrint, cv::Scalar(235, 240, 245), cv::FILLED);
  for (int line = 0; line < 22; ++line)
    cv::putText(photo, "Fine print: 14 point text must stay readable after Save " + std::to_string(line),
                cv::Point(50, 55 + 14 * line), cv::FONT_HERSHEY_PLAIN, 0.8, cv::Scalar(20, 30, 40), 1, cv::LINE_AA);
  return photo;
}

// The fit of a 4000 x 3000 photo on a 1920 x 1080 screen, about 0.28.
const cv::Size kPictureArea(340, 255);
// The fit of a 6000 x 4000 photo on a laptop's 1366 x 768 screen, about
// 0.15: the fitted copy, sampled from a few photo pixels of each of its
// own, misses whole strokes of the print here and there.
const cv::Size kLaptopPictureArea(180, 135);

// What the detail is measured against: the photo itself, or the effect
// run on the whole photo where that is the look (colour filters).
enum class Reference { kPhoto, kEffectOnPhoto, kNone };

struct Edit {
  const char* name;
  std::function<void(ImageState&)> apply;  // as the window applies it
  Reference reference;
  const fx::Effect* effect = nullptr;        // the one row it runs, if one
  std::vector<const fx::Effect*> rows = {};  // the rows it runs, for its floors
};

// The floors of an edit: its row's, or for several rows the lowest of
// theirs, without a print floor where any of them does away with the print
// on screen. The unedited photo keeps the usual ones.
fx::SavedLookFloor FloorOf(const std::vector<const fx::Effect*>& rows) {
  if (rows.empty()) return {};
  fx::SavedLookFloor floor = rows.front()->savedLook;
  for (const fx::Effect* row : rows) {
    floor.lookDb = std::min(floor.lookDb, row->savedLook.lookDb);
    if (!row->savedLook.printContrast) floor.printContrast.reset();
    if (floor.printContrast) floor.printContrast = std::min(*floor.printContrast, *row->savedLook.printContrast);
  }
  return floor;
}

double Spread(const cv::Mat& picture) {
  cv::Mat grey = picture;
  if (picture.channels() == 3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  cv::Scalar mean, deviation;
  cv::meanStdDev(grey, mean, deviation);
  return deviation[0];
}

// The least contrast of the print's 64 x 64 tiles (half a tile apart):
// the spread of a tile's grey levels, the saved photo's against the
// photo's. The mean over the page hides a patch whose strokes went grey.
double PrintContrast(const cv::Mat& saved, const cv::Mat& photo) {
  constexpr int kTile = 64;
  double worst = 1e9;
  for (int y = kPrint.y; y + kTile <= kPrint.br().y; y += kTile / 2)
    for (int x = kPrint.x; x + kTile <= kPrint.br().x; x += kTile / 2) {
      const cv::Rect tile(x, y, kTile, kTile);
      const double spread = Spread(photo(tile));
      if (spread < 30.0) continue;  // the page's blank end, without print
      worst = std::min(worst, Spread(saved(tile)) / spread);
    }
  return worst;
}

void ChooseFilter(ImageState& state, int index) {
  const fx::Effect* filter = index == 0 ? nullptr : fx::FilterListEffects()[index - 1];
  state.ApplyFilter(index, filter, filter ? filter->run(state.FilterBase(), {}) : cv::Mat());
}

// The "Filter:" list's index of a filter's row.
int ListIndex(const fx::Effect* filter) {
  const auto& filters = fx::FilterListEffects();
  return static_cast<int>(std::find(filters.begin(), filters.end(), filter) - filters.begin()) + 1;
}

void RunNamed(ImageState& state, fx::EffectName name, const fx::EffectArgs& args = {}) {
  const fx::Effect& effect = fx::NamedEffect(name);
  state.ApplyEffect(effect, args, effect.run(state.InputOf(effect), args));
}

void MosaicStroke(ImageState& state) {
  state.TakeUpBrush(fx::kMosaicCellSize);
  MosaicTool tool = *MosaicTool::For(state);
  tool.BeginStroke(state);
  const cv::Size size = tool.Source().size();
  for (int x = 10; x < size.width - 10; x += 6)
    tool.Paint(state, fx::MosaicBrushRect(x, size.height / 2 + (x % 40), size.width, size.height,
                                          fx::kMosaicBrushHalfWidth));
}

std::vector<Edit> Edits() {
  std::vector<Edit> edits = {{"None", [](ImageState& s) { ChooseFilter(s, 0); }, Reference::kPhoto}};
  const auto& filters = fx::FilterListEffects();
  for (int i = 1; i <= static_cast<int>(filters.size()); ++i) {
    const fx::Effect* f = filters[i - 1];
    const bool keepsEdges = f->fullSize == fx::FullSize::RunOnPhoto;
    edits.push_back({f->listItem, [i](ImageState& s) { ChooseFilter(s, i); },
                     keepsEdges ? Reference::kEffectOnPhoto : Reference::kNone, f, {f}});
  }
  const fx::Effect* smooth = &fx::NamedEffect(fx::EffectName::Smooth);
  const fx::Effect* oil = &fx::NamedEffect(fx::EffectName::Oil);
  const fx::Effect* mosaic = fx::FindEffect("mosaic");
  const fx::Effect* nostalgic = fx::FindEffect("nostalgic");
  edits.push_back({"Face Orlena", [](ImageState& s) { RunNamed(s, fx::EffectName::Smooth); }, Reference::kPhoto,
                   nullptr, {smooth}});
  edits.push_back({"Oil Paint", [](ImageState& s) {
                     fx::EffectArgs args;
                     args.Set(fx::kOilBrushSize, 8);
                     RunNamed(s, fx::EffectName::Oil, args);
                   }, Reference::kNone, nullptr, {oil}});
  edits.push_back({"Mosaic stroke", MosaicStroke, Reference::kNone, nullptr, {mosaic}});
  edits.push_back({"Nostalgic, Face Orlena, stroke", [nostalgic](ImageState& s) {
                     ChooseFilter(s, ListIndex(nostalgic));
                     RunNamed(s, fx::EffectName::Smooth);
                     MosaicStroke(s);
                   }, Reference::kNone, nullptr, {nostalgic, smooth, mosaic}});
  return edits;
}

struct Rendered {
  cv::Mat preview, saved;
};

Rendered EditAndRender(const cv::Mat& photo, const Edit& edit, cv::Size area = kPictureArea) {
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(area);
  edit.apply(state);
  return {state.Working(), state.RenderForSave()};
}

TEST(FullSizeRender, LooksAsPreviewedAndKeepsTheDetail) {
  const cv::Mat portrait = Portrait(), print = PhotoWithFinePrint();
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.name);
    const Rendered look = EditAndRender(portrait, edit);
    ASSERT_EQ(look.saved.size(), portrait.size());
    ASSERT_EQ(look.saved.type(), look.preview.type());
    cv::Mat savedSmall;
    cv::resize(look.saved, savedSmall, look.preview.size(), 0, 0, cv::INTER_AREA);
    const double lookDb = cv::PSNR(savedSmall, look.preview);
    std::cout << edit.name << ": look " << lookDb << " dB";
    const fx::SavedLookFloor floor = FloorOf(edit.rows);
    EXPECT_GE(lookDb, floor.lookDb);

    if (edit.reference != Reference::kNone) {
      const Rendered detail = EditAndRender(print, edit);
      cv::Mat enlarged;  // what "Save" wrote before: the preview enlarged
      cv::resize(detail.preview, enlarged, print.size(), 0, 0, cv::INTER_LINEAR);
      const cv::Mat reference = edit.reference == Reference::kPhoto ? print : edit.effect->run(print, {});
      const double kept = cv::PSNR(detail.saved, reference), before = cv::PSNR(enlarged, reference);
      std::cout << ", detail " << (kept > 100 ? std::string("identical") : std::to_string(kept) + " dB")
                << " against " << before << " dB enlarged";
      EXPECT_GE(kept - before, 6.0);
    }

    const bool runOnPhoto = edit.effect && edit.effect->fullSize == fx::FullSize::RunOnPhoto;
    if (floor.printContrast && !runOnPhoto) {
      double worst = 1e9;
      for (const cv::Size area : {kPictureArea, kLaptopPictureArea})
        worst = std::min(worst, PrintContrast(EditAndRender(print, edit, area).saved, print));
      std::cout << ", print's worst tile " << worst;
      EXPECT_GE(worst, *floor.printContrast) << "a patch of the print lost its strokes";
    }
    std::cout << "\n";
  }
}

}  // namespace

// The face swap is made again at the photo's size from the faces found on
// the fitted picture: the saved photo has the donor's face where the
// preview had it. A step that kept no faces is carried over instead.
TEST(FullSizeRender, TheFaceSwapLooksAsPreviewed) {
  fx::UseFaceSwap(&fx::SwapFaceEffect);
  cv::Mat photo;
  cv::resize(TestPhoto("astronaut.png"), photo, cv::Size(1400, 1400), 0, 0, cv::INTER_CUBIC);
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(cv::Size(560, 560));  // the face about 100 fitted pixels wide, as the detector needs
  fx::EffectArgs args;
  args.donor = std::string(ORLENA_TEST_DATA) + "/mona.png";
  const fx::Effect& swap = fx::NamedEffect(fx::EffectName::FaceSwap);
  fx::EffectArgs searching = args;
  searching.facesFound = &args.faces;  // as the window runs it
  const cv::Mat swapped = swap.run(state.Working(), searching);
  ASSERT_TRUE(args.faces);
  for (const bool keptFaces : {true, false}) {
    SCOPED_TRACE(keptFaces ? "faces kept" : "no faces kept");
    ImageState next = state;
    fx::EffectArgs stepArgs = args;
    if (!keptFaces) stepArgs.faces.reset();
    next.ApplyEffect(swap, stepArgs, swapped);
    const cv::Mat saved = next.RenderForSave();
    ASSERT_EQ(saved.size(), photo.size());
    cv::Mat savedSmall;
    cv::resize(saved, savedSmall, next.Working().size(), 0, 0, cv::INTER_AREA);
    EXPECT_GE(cv::PSNR(savedSmall, next.Working()), 32.0);
    // The face changed at full size as it did on screen.
    cv::Mat photoSmall;
    cv::resize(photo, photoSmall, next.Working().size(), 0, 0, cv::INTER_AREA);
    EXPECT_LT(cv::PSNR(savedSmall, photoSmall), cv::PSNR(savedSmall, next.Working()) - 6.0);
  }

  // The steps after it render as after any other: smoothing is carried
  // over from the swapped face, and a filter starts from the photo again.
  state.ApplyEffect(swap, args, swapped);
  ImageState smoothed = state;
  RunNamed(smoothed, fx::EffectName::Smooth);
  cv::Mat savedSmall;
  cv::resize(smoothed.RenderForSave(), savedSmall, smoothed.Working().size(), 0, 0, cv::INTER_AREA);
  EXPECT_GE(cv::PSNR(savedSmall, smoothed.Working()), 32.0);
  const fx::Effect* nostalgic = fx::FindEffect("nostalgic");  // which runs on the photo
  ChooseFilter(state, ListIndex(nostalgic));
  EXPECT_EQ(cv::norm(state.RenderForSave(), nostalgic->run(photo, {}), cv::NORM_INF), 0.0);
}

// "Skin only" is carried over to the photo's size as "Face Orlena" is: the
// look of the preview, and where the mask kept the picture (the eyes, the
// lips) the photo's own pixels, sharper than the preview enlarged.
TEST(FullSizeRender, SkinOnlyKeepsThePhotosEyesAndLipsAtItsSize) {
  fx::UseLandmarkFinder(&fx::LandmarksOrRefusal);
  cv::Mat photo;
  cv::resize(TestPhoto("astronaut.png"), photo, cv::Size(1400, 1400), 0, 0, cv::INTER_CUBIC);
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(cv::Size(560, 560));
  RunNamed(state, fx::EffectName::SkinOnly);
  ASSERT_GT(cv::norm(state.Working(), state.FilterBase(), cv::NORM_INF), 0);
  const cv::Mat saved = state.RenderForSave();
  ASSERT_EQ(saved.size(), photo.size());
  cv::Mat savedSmall;
  cv::resize(saved, savedSmall, state.Working().size(), 0, 0, cv::INTER_AREA);
  EXPECT_GE(cv::PSNR(savedSmall, state.Working()), 32.0);
  // The features' boxes, from the landmarks of the photo itself.
  const std::vector<cv::Point2f> p = fx::LandmarksOrRefusal(photo);
  for (const auto& [first, last] : {std::pair{36, 41}, std::pair{42, 47}, std::pair{48, 59}}) {
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(p.begin() + first, p.begin() + last + 1));
    EXPECT_GE(cv::PSNR(saved(box), photo(box)), 38.0) << box;
  }
}
