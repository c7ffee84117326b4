// A part of the full-size render made alone is the whole render's pixels
// there, byte for byte: the 100 % view shows what "Save" writes.
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "app/region_render.h"
#include "app/render_cache.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "tests/app/edit_actions.h"

namespace {

using namespace edit_actions;

// Odd sides, so that no scale between the fit and the photo is whole.
cv::Mat Photo() {
  cv::Mat photo;
  cv::resize(cv::imread(std::string(ORLENA_TEST_DATA) + "/baboon.jpg"), photo, cv::Size(1203, 901), 0, 0,
             cv::INTER_CUBIC);
  return photo;
}

const cv::Size kArea(340, 255);

void Stroke(ImageState& s) {
  if (!s.MosaicActive()) s.TakeUpBrush(fx::kMosaicCellSize);
  MosaicTool tool = *MosaicTool::For(s);
  tool.BeginStroke(s);
  const cv::Size size = s.Working().size();
  for (int x = 0; x < size.width; x += 5)
    tool.Paint(s, fx::MosaicBrushRect(x, x * size.height / size.width, size.width, size.height,
                                      fx::kMosaicBrushHalfWidth));
}

std::vector<Chain> Chains() {
  std::vector<Chain> chains;
  for (int item = 0; item <= static_cast<int>(fx::FilterListEffects().size()); ++item)
    chains.push_back({"item " + std::to_string(item), [item](ImageState& s) { Choose(s, item); }});
  chains.push_back({"smoothing", Smooth});
  chains.push_back({"oil paint", Oil});
  chains.push_back({"stroke", Stroke});
  chains.push_back({"Lomo, smoothing, stroke, smoothing", [](ImageState& s) {
                      Choose(s, Item("Lomo"));
                      Smooth(s);
                      Stroke(s);
                      Smooth(s);
                    }});
  chains.push_back({"Cartoon, smoothing, oil paint, stroke", [](ImageState& s) {
                      Choose(s, Item("Cartoon"));
                      Smooth(s);
                      Oil(s);
                      Stroke(s);
                    }});
  chains.push_back({"Sketch (grey), smoothing", [](ImageState& s) {
                      Choose(s, Item("Sketch"));
                      Smooth(s);
                    }});
  chains.push_back({"Nostalgic, pixels from outside", [](ImageState& s) {
                      Choose(s, Item("Nostalgic"));
                      cv::Mat pixels = s.Working().clone();
                      cv::GaussianBlur(pixels, pixels, cv::Size(5, 5), 0);
                      s.ReplaceWorking(pixels);
                    }});
  return chains;
}

// Corners, edges, odd sizes, a single pixel, a single row, and the whole.
const std::vector<cv::Rect> kRegions = {
    {0, 0, 37, 23},     {1166, 878, 37, 23}, {0, 451, 1203, 1}, {1202, 0, 1, 901},
    {101, 77, 513, 389}, {600, 450, 1, 1},   {0, 0, 1203, 901}, {590, 0, 613, 300},
};

bool SameAt(const RenderedPart& part, const cv::Mat& whole, const cv::Rect& region) {
  if ((part.at & region) != region || part.pixels.size() != part.at.size()) return false;
  const cv::Mat mine = part.pixels(region - part.at.tl());
  const cv::Mat theirs = whole(region);
  return mine.type() == theirs.type() && cv::norm(mine, theirs, cv::NORM_INF) == 0;
}

}  // namespace

TEST(RegionRender, APartIsTheWholeRendersPixelsThere) {
  const cv::Mat photo = Photo();
  cv::Mat live;  // a camera picture as the live view scaled it
  cv::resize(photo, live, cv::Size(480, 359), 0, 0, cv::INTER_AREA);
  for (const bool camera : {false, true}) {
    for (const Chain& chain : Chains()) {
      SCOPED_TRACE(chain.name + (camera ? ", camera picture" : ""));
      ImageState state =
          camera ? ImageState::FromCamera(photo, kArea, live) : ImageState::Opened(photo, "photo.png");
      if (!camera) state.FitTo(kArea);
      chain.edit(state);
      const PhotoSource source{photo, camera ? live : cv::Mat()};
      const RenderRequest request{state.Steps().size(), photo.size(), state.Working().size()};
      const cv::Mat whole = RenderSteps(source, state.Steps(), request);
      for (const cv::Rect& region : kRegions) {
        SCOPED_TRACE(::testing::PrintToString(region));
        const RenderedPart part = RenderRegion(source, state.Steps(), request, region);
        EXPECT_EQ(part.at, region) << "made alone, not cut from the whole";
        EXPECT_TRUE(SameAt(part, whole, region));
      }
    }
  }
}

namespace {

// A per-pixel row that does not say how far it reads: only its whole
// render is trusted.
cv::Mat Invert(const cv::Mat& photo, const fx::EffectArgs&) { return ~photo; }
const fx::Effect kUndeclaredRow = {nullptr, "invert", "inverted", fx::EffectInput::Working, Invert, {},
                                   false, fx::EffectName::Unnamed, fx::FullSize::RunOnPhoto};

}  // namespace

// A step that cannot be made in part makes the whole once; the cache keeps
// it, and the next part (a pan) is cut from it without a render.
TEST(RegionRender, AStepOnlyTheWholeMakesIsRenderedWholeOnceAndKept) {
  const cv::Mat photo = Photo();
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(kArea);
  Smooth(state);
  RunRow(state, kUndeclaredRow);
  Stroke(state);
  const PhotoSource source{photo, cv::Mat()};
  const RenderRequest request{state.Steps().size(), photo.size(), state.Working().size()};
  const cv::Mat whole = RenderSteps(source, state.Steps(), request);
  const cv::Rect all(cv::Point(), photo.size());

  RenderCache cache(ImageState::RenderBudget(photo.size()));
  const cv::Rect first(100, 100, 300, 200), pan(700, 500, 300, 200);
  const RenderedPart part = RenderRegion(source, state.Steps(), request, first, &cache);
  EXPECT_EQ(part.at, all);
  EXPECT_TRUE(SameAt(part, whole, first));
  const RenderedPart panned = RenderRegion(source, state.Steps(), request, pan, &cache,
                                           [] { return true; });  // a render would stop at once
  EXPECT_EQ(panned.pixels.data, part.pixels.data) << "the kept render";
  EXPECT_TRUE(SameAt(panned, whole, pan));
}

// After a turn the photo's pixels are elsewhere: the whole is rendered, of
// its own (turned) size, and is the saved picture.
TEST(RegionRender, AfterATurnTheWholeIsRendered) {
  const cv::Mat photo = Photo();
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(kArea);
  Smooth(state);
  state.ApplyGeometry(fx::NamedEffect(fx::EffectName::RotateLeft));
  Choose(state, Item("Lomo"));
  Smooth(state);
  const cv::Rect region(100, 200, 300, 400);
  const RenderedPart part = state.RenderPartForSave(region);
  const cv::Mat saved = state.RenderForSave();
  ASSERT_EQ(saved.size(), cv::Size(photo.rows, photo.cols));
  EXPECT_EQ(part.at, cv::Rect(cv::Point(), saved.size()));
  EXPECT_TRUE(SameAt(part, saved, region));
}

// The state's part for the 100 % view is the saved picture's there.
TEST(RegionRender, TheStatesPartIsWhatSaveWrites) {
  const cv::Mat photo = Photo();
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(kArea);
  Choose(state, Item("Lomo"));
  Smooth(state);
  const cv::Rect region(333, 222, 401, 299);
  const RenderedPart part = state.RenderPartForSave(region);
  EXPECT_EQ(part.at, region);
  EXPECT_TRUE(SameAt(part, state.RenderForSave(), region));
}
