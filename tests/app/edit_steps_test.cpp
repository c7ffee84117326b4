// The steps alone make the picture: rendered from the photo and the steps'
// data, with no picture kept, they give the window's picture byte for byte,
// and the render cache gives back what was made instead of making it again.
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "app/photo_mapping.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "tests/app/edit_actions.h"

namespace {

using namespace edit_actions;

cv::Mat Photo() {
  cv::Mat photo;
  cv::resize(cv::imread(std::string(ORLENA_TEST_DATA) + "/baboon.jpg"), photo, cv::Size(1200, 900), 0, 0,
             cv::INTER_CUBIC);
  return photo;
}

// A stroke across the picture, with the brush taken up first unless it is.
void Stroke(ImageState& s) {
  if (!s.MosaicActive()) s.TakeUpBrush(fx::kMosaicCellSize);
  MosaicTool tool = *MosaicTool::For(s);
  tool.BeginStroke(s);
  const cv::Size size = s.Working().size();
  for (int x = 3; x < size.width; x += 7)
    tool.Paint(s, fx::MosaicBrushRect(x, size.height / 3 + x % 29, size.width, size.height, fx::kMosaicBrushHalfWidth));
}

std::vector<Chain> Chains() {
  std::vector<Chain> chains;
  for (int item = 0; item <= static_cast<int>(fx::FilterListEffects().size()); ++item)
    chains.push_back({"item " + std::to_string(item), [item](ImageState& s) { Choose(s, item); }});
  chains.push_back({"smoothing", Smooth});
  chains.push_back({"oil paint", Oil});
  chains.push_back({"stroke", Stroke});
  chains.push_back({"Cartoon, smoothing, oil paint", [](ImageState& s) {
                      Choose(s, 5);
                      Smooth(s);
                      Oil(s);
                    }});
  // Smoothing while the brush is in use: the next stroke paints the mosaic
  // of the picture from before the smoothing onto the smoothed one.
  chains.push_back({"Nostalgic, stroke, smoothing, stroke", [](ImageState& s) {
                      Choose(s, 3);
                      Stroke(s);
                      Smooth(s);
                      Stroke(s);
                    }});
  chains.push_back({"Sketch, None, stroke", [](ImageState& s) {
                      Choose(s, 2);
                      Choose(s, 0);
                      Stroke(s);
                    }});
  // The photo's shape: what came before a turn or a crop is made at the
  // shape of its time and moved; what comes after runs on the moved photo.
  const auto shape = [](fx::EffectName name, cv::Rect rect = {}) {
    return [name, rect](ImageState& s) {
      fx::EffectArgs args;
      args.rect = rect;
      s.ApplyGeometry(fx::NamedEffect(name), args);
    };
  };
  chains.push_back({"Sketch, stroke, rotate right, smoothing", [=](ImageState& s) {
                      Choose(s, 2);
                      Stroke(s);
                      shape(fx::EffectName::RotateRight)(s);
                      Smooth(s);
                    }});
  chains.push_back({"smoothing, crop, Cartoon, flip, stroke", [=](ImageState& s) {
                      Smooth(s);
                      shape(fx::EffectName::Crop, {150, 100, 700, 500})(s);
                      Choose(s, 5);
                      shape(fx::EffectName::Flip)(s);
                      Stroke(s);
                    }});
  chains.push_back({"rotate left, Lomo, crop", [=](ImageState& s) {
                      shape(fx::EffectName::RotateLeft)(s);
                      Choose(s, 1);
                      shape(fx::EffectName::Crop, {33, 71, 500, 401})(s);
                    }});
  return chains;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

TEST(EditSteps, RenderedFromTheirDataAloneGiveTheWindowsPicture) {
  const cv::Mat photo = Photo();
  cv::Mat live;  // a camera picture as the live view scaled it
  cv::resize(photo, live, cv::Size(480, 360), 0, 0, cv::INTER_AREA);
  for (const bool camera : {false, true}) {
    for (const Chain& chain : Chains()) {
      SCOPED_TRACE(chain.name + (camera ? ", camera picture" : ""));
      ImageState state = camera ? ImageState::FromCamera(photo, cv::Size(340, 255), live)
                                : ImageState::Opened(photo, "photo.png");
      if (!camera) state.FitTo(cv::Size(340, 255));
      chain.edit(state);
      const PhotoSource source{photo, camera ? live : cv::Mat()};
      const cv::Size fitted = state.Working().size();
      const cv::Mat rendered = RenderSteps(source, state.Steps(), {state.Steps().size(), fitted, fitted});
      EXPECT_TRUE(Same(rendered, state.Working()));
      // At the photo's size too, the renders kept change nothing.
      const cv::Mat full = RenderSteps(source, state.Steps(), {state.Steps().size(), state.SaveSize(), fitted});
      EXPECT_TRUE(Same(full, state.RenderForSave()));
    }
  }
}

// A square of the brush kept in the photo's coordinates comes back as the
// very square painted, at awkward scales and at the picture's edges.
TEST(EditSteps, AStrokesSquaresMapBackToTheSquaresPainted) {
  const struct {
    cv::Size photo, fitted;
  } scales[] = {{{4000, 3000}, {1365, 1023}}, {{6000, 4000}, {997, 664}}, {{1234, 567}, {321, 147}}, {{300, 200}, {300, 200}}};
  for (const auto& scale : scales) {
    const PhotoMapping mapping{scale.photo, scale.fitted};
    int wrong = 0;
    for (int x = 0; x <= scale.fitted.width; ++x)
      for (int w = 0; w <= 41 && x + w <= scale.fitted.width; ++w) {
        const cv::Rect square(x, scale.fitted.height - w, w, w);
        if (mapping.ToPicture(mapping.ToPhoto(square)) != square) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << scale.photo << " fitted to " << scale.fitted;
  }

  ImageState state = ImageState::Opened(cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(9, 99, 199)), "p");
  state.FitTo(cv::Size(1365, 1100));
  Stroke(state);
  const cv::Size fitted = state.Working().size();
  const MosaicStroke& stroke = *state.Steps().back()->stroke;
  const PhotoMapping mapping{state.SaveSize(), fitted};
  std::size_t i = 0;
  for (int x = 3; x < fitted.width; x += 7, ++i) {
    ASSERT_LT(i, stroke.squares.size());
    EXPECT_EQ(mapping.ToPicture(stroke.squares[i]),
              fx::MosaicBrushRect(x, fitted.height / 3 + x % 29, fitted.width, fitted.height, fx::kMosaicBrushHalfWidth));
  }
}

// What was shown or saved is not made again: undo and redo bring back the
// very pictures shown before, and a second Save the very render of the
// first. (With the mosaic brush in use the picture is a canvas of its own,
// painted in place, so a copy.)
TEST(EditSteps, UndoRedoAndSaveReuseTheRendersKept) {
  ImageState state = ImageState::Opened(Photo(), "photo.png");
  state.FitTo(cv::Size(340, 255));
  EditHistory history;
  std::vector<cv::Mat> shown = {state.Working()};
  const auto cartoon = +[](ImageState& s) { Choose(s, 5); };
  for (void (*edit)(ImageState&) : {Smooth, Oil, cartoon, Smooth}) {
    ImageState next = state;
    edit(next);
    next.MarkEdited();
    history.Record(state, next);
    state = std::move(next);
    shown.push_back(state.Working());
  }
  const cv::Mat saved = state.RenderForSave();
  EXPECT_EQ(state.RenderForSave().data, saved.data);
  for (std::size_t i = shown.size() - 1; i-- > 0;) {
    state = history.Undo(state);
    EXPECT_EQ(state.Working().data, shown[i].data) << "undo to " << i;
  }
  for (std::size_t i = 1; i < shown.size(); ++i) {
    state = history.Redo(state);
    EXPECT_EQ(state.Working().data, shown[i].data) << "redo to " << i;
  }
  EXPECT_EQ(state.RenderForSave().data, saved.data);
}

namespace {

// A row whose setting is a pixel distance, as a row of the table declares one.
const fx::IntSetting kRadius = {"radius", "--radius", 1, 10, 2, fx::SettingUnit::kPixels};

cv::Mat BoxBlur(const cv::Mat& photo, const fx::EffectArgs& args) {
  const int r = args.Get(kRadius);
  cv::Mat out;
  cv::blur(photo, out, cv::Size(2 * r + 1, 2 * r + 1));
  return out;
}

const fx::Effect kBlurRow = {nullptr, "blur", "a box blur", fx::EffectInput::Working, BoxBlur, {&kRadius},
                             false, fx::EffectName::Unnamed, fx::FullSize::ScaledSettings};

}  // namespace

// A row with pixel distances runs at any size with them scaled: at four
// times the fit the blur reaches four times as far, on the photo itself.
TEST(EditSteps, PixelDistancesScaleWithTheRender) {
  const cv::Mat photo = Photo();
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(cv::Size(300, 225));
  fx::EffectArgs args;
  args.Set(kRadius, 3);
  state.ApplyEffect(kBlurRow, args, BoxBlur(state.Working(), args));
  for (const int times : {1, 2, 4}) {
    SCOPED_TRACE(times);
    fx::EffectArgs scaled;
    scaled.Set(kRadius, 3 * times);
    const cv::Size size(300 * times, 225 * times);
    EXPECT_TRUE(Same(state.RenderAt(size), BoxBlur(PhotoAt({photo, {}}, size), scaled)));
  }
  EXPECT_EQ(kRadius.ScaledBy(0.1, 3), 1) << "never below the setting's least";
  EXPECT_EQ(kRadius.ScaledBy(8.0, 3), 24) << "past its greatest, which is the user's";
}
