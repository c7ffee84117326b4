// Turns, the mirror and crops as steps: "Save" writes the photo's own
// pixels moved, never resampled; what came before stays on its place, what
// comes after runs on the moved photo; undo and redo give the shapes back.
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"

namespace {

// Of an odd size, so that a turn the wrong way or a crop off by one shows.
cv::Mat Photo() {
  cv::Mat photo;
  cv::resize(cv::imread(std::string(ORLENA_TEST_DATA) + "/baboon.jpg"), photo, cv::Size(1201, 899), 0, 0,
             cv::INTER_CUBIC);
  return photo;
}

void Shape(ImageState& s, fx::EffectName name, cv::Rect rect = {}) {
  fx::EffectArgs args;
  args.rect = rect;
  s.ApplyGeometry(fx::NamedEffect(name), args);
}

cv::Mat Rotated(const cv::Mat& m, int code) {
  cv::Mat out;
  cv::rotate(m, out, code);
  return out;
}

cv::Mat Mirrored(const cv::Mat& m) {
  cv::Mat out;
  cv::flip(m, out, 1);
  return out;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

const fx::Effect& Nostalgic() { return *fx::FilterListEffects()[2]; }  // runs on the photo itself

}  // namespace

// Each sequence saves what OpenCV's own turns, mirror and crop make of the
// photo, byte for byte, and the fitted picture is that photo fitted again.
TEST(GeometrySteps, SaveWritesThePhotoMovedByteForByte) {
  using N = fx::EffectName;
  const cv::Rect middle(300, 200, 601, 499);
  const struct {
    const char* name;
    std::function<void(ImageState&)> edit;
    std::function<cv::Mat(const cv::Mat&)> expected;
  } cases[] = {
      {"rotate right", [](ImageState& s) { Shape(s, N::RotateRight); },
       [](const cv::Mat& p) { return Rotated(p, cv::ROTATE_90_CLOCKWISE); }},
      {"rotate left", [](ImageState& s) { Shape(s, N::RotateLeft); },
       [](const cv::Mat& p) { return Rotated(p, cv::ROTATE_90_COUNTERCLOCKWISE); }},
      {"flip", [](ImageState& s) { Shape(s, N::Flip); }, Mirrored},
      {"rotate right twice", [](ImageState& s) { Shape(s, N::RotateRight), Shape(s, N::RotateRight); },
       [](const cv::Mat& p) { return Rotated(p, cv::ROTATE_180); }},
      {"rotate left, flip", [](ImageState& s) { Shape(s, N::RotateLeft), Shape(s, N::Flip); },
       [](const cv::Mat& p) { return Mirrored(Rotated(p, cv::ROTATE_90_COUNTERCLOCKWISE)); }},
      {"crop", [=](ImageState& s) { Shape(s, N::Crop, middle); }, [=](const cv::Mat& p) { return p(middle).clone(); }},
      // The rectangle is in the pixels of the photo as the turn left it.
      {"rotate right, crop", [](ImageState& s) { Shape(s, N::RotateRight), Shape(s, N::Crop, {100, 250, 500, 700}); },
       [](const cv::Mat& p) { return Rotated(p, cv::ROTATE_90_CLOCKWISE)(cv::Rect(100, 250, 500, 700)).clone(); }},
      {"crop, rotate left", [=](ImageState& s) { Shape(s, N::Crop, middle), Shape(s, N::RotateLeft); },
       [=](const cv::Mat& p) { return Rotated(p(middle), cv::ROTATE_90_COUNTERCLOCKWISE); }},
      {"crop, crop", [](ImageState& s) { Shape(s, N::Crop, {10, 20, 800, 600}), Shape(s, N::Crop, {5, 7, 33, 44}); },
       [](const cv::Mat& p) { return p(cv::Rect(15, 27, 33, 44)).clone(); }},
      // A filter after a turn runs on the turned photo; one before it is turned with it.
      {"rotate right, Nostalgic",
       [](ImageState& s) {
         Shape(s, N::RotateRight);
         s.ApplyFilter(3, &Nostalgic(), Nostalgic().run(s.FilterInput(Nostalgic()), {}));
       },
       [](const cv::Mat& p) { return Nostalgic().run(Rotated(p, cv::ROTATE_90_CLOCKWISE), {}); }},
      {"Nostalgic, crop",
       [=](ImageState& s) {
         s.ApplyFilter(3, &Nostalgic(), Nostalgic().run(s.FilterInput(Nostalgic()), {}));
         Shape(s, N::Crop, middle);
       },
       [=](const cv::Mat& p) { return Nostalgic().run(p, {})(middle).clone(); }},
  };
  const cv::Mat photo = Photo();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageState state = ImageState::Opened(photo, "photo.png");
    state.FitTo(cv::Size(400, 400));
    c.edit(state);
    const cv::Mat expected = c.expected(photo);
    EXPECT_EQ(state.SaveSize(), expected.size());
    EXPECT_TRUE(Same(state.RenderForSave(), expected));
    EXPECT_EQ(state.Working().size(), state.FittedSize(cv::Size(400, 400)));
    if (state.FilterIndex() == 0) {
      cv::Mat fitted;
      cv::resize(expected, fitted, state.Working().size(), 0, 0, cv::INTER_LINEAR);
      EXPECT_TRUE(Same(state.Working(), fitted));
    }
  }
}

// A stroke made before a turn stays where it was on the photo: the saved
// photo is the one saved before the turn, turned.
TEST(GeometrySteps, AMosaicStrokeBeforeATurnStaysOnItsPlace) {
  ImageState state = ImageState::Opened(Photo(), "photo.png");
  state.FitTo(cv::Size(400, 400));
  state.TakeUpBrush(fx::kMosaicCellSize);
  MosaicTool tool = *MosaicTool::For(state);
  tool.BeginStroke(state);
  for (int x = 40; x < 200; x += 9) tool.Paint(state, fx::MosaicBrushRect(x, 60 + x / 3, 400, 299, 20));
  const cv::Mat before = state.RenderForSave();
  ASSERT_FALSE(Same(before, state.Photo()));
  Shape(state, fx::EffectName::RotateRight);
  EXPECT_FALSE(state.MosaicActive());
  EXPECT_TRUE(Same(state.RenderForSave(), Rotated(before, cv::ROTATE_90_CLOCKWISE)));
  Shape(state, fx::EffectName::Crop, {0, 0, 899, 600});
  EXPECT_TRUE(Same(state.RenderForSave(), Rotated(before, cv::ROTATE_90_CLOCKWISE)(cv::Rect(0, 0, 899, 600))));
}

// A look that depends on the scale (Sketch's lines) stays the one seen: a
// flip mirrors the very picture shown, and a turn, whose fit is smaller,
// turns it shrunk.
TEST(GeometrySteps, AMoveKeepsTheLookOfThePictureSeen) {
  ImageState state = ImageState::Opened(Photo(), "photo.png");
  state.FitTo(cv::Size(400, 300));
  const fx::Effect& sketch = *fx::FilterListEffects()[1];
  ASSERT_EQ(sketch.fullSize, fx::FullSize::Carried);
  state.ApplyFilter(2, &sketch, sketch.run(state.FilterInput(sketch), {}));
  const cv::Mat seen = state.Working().clone();
  Shape(state, fx::EffectName::Flip);
  EXPECT_TRUE(Same(state.Working(), Mirrored(seen)));
  Shape(state, fx::EffectName::Flip);
  Shape(state, fx::EffectName::RotateRight);
  ASSERT_EQ(state.Working().size(), cv::Size(224, 300));
  cv::Mat shrunk;
  cv::resize(seen, shrunk, cv::Size(300, 224), 0, 0, cv::INTER_AREA);
  EXPECT_TRUE(Same(state.Working(), Rotated(shrunk, cv::ROTATE_90_CLOCKWISE)));
}

// Undo and redo go back and forth through the shapes, the fit with them.
TEST(GeometrySteps, UndoAndRedoGiveEachShapeBack) {
  const cv::Mat photo = Photo();
  ImageState state = ImageState::Opened(photo, "photo.png");
  state.FitTo(cv::Size(400, 400));
  EditHistory history;
  std::vector<ImageState> states = {state};
  for (const auto& [name, rect] : {std::pair{fx::EffectName::RotateRight, cv::Rect()},
                                   std::pair{fx::EffectName::Crop, cv::Rect(50, 60, 700, 500)},
                                   std::pair{fx::EffectName::Flip, cv::Rect()}}) {
    ImageState next = state;
    Shape(next, name, rect);
    next.MarkEdited();
    history.Record(state, next);
    state = next;
    states.push_back(state);
  }
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    state = history.Undo(state);
    EXPECT_TRUE(state == states[i]) << "undo to " << i;
    EXPECT_EQ(state.SaveSize(), states[i].SaveSize());
  }
  EXPECT_TRUE(Same(state.RenderForSave(), photo));
  for (std::size_t i = 1; i < states.size(); ++i) state = history.Redo(state);
  EXPECT_TRUE(state == states.back());
  EXPECT_TRUE(Same(state.RenderForSave(),
                   Mirrored(Rotated(photo, cv::ROTATE_90_CLOCKWISE)(cv::Rect(50, 60, 700, 500)))));
}

// A crop that is not inside the photo is refused, the state as it was.
TEST(GeometrySteps, ACropOutsideThePhotoIsRefused) {
  ImageState state = ImageState::Opened(Photo(), "photo.png");
  const ImageState before = state;
  EXPECT_THROW(Shape(state, fx::EffectName::Crop, {1000, 0, 300, 100}), fx::EffectRefused);
  EXPECT_TRUE(state == before);
  EXPECT_EQ(state.Steps().size(), 0u);
}
