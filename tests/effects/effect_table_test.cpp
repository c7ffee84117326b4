// The rows the window reaches by name, and the settings rows pass on.
#include <stdexcept>

#include <gtest/gtest.h>

#include "effect_table/effect_table.h"
#include "effect_test_images.h"
#include "effects/oil_paint.h"

namespace {

TEST(EffectTable, EachNameHasExactlyOneRow) {
  const struct {
    fx::EffectName name;
    const char* cliName;
  } named[] = {{fx::EffectName::Smooth, "smooth"},
               {fx::EffectName::SkinOnly, "smooth"},
               {fx::EffectName::Oil, "oil"},
               {fx::EffectName::FaceSwap, "faceswap"},
               {fx::EffectName::RotateLeft, "rotate-left"},
               {fx::EffectName::RotateRight, "rotate-right"},
               {fx::EffectName::Flip, "flip"},
               {fx::EffectName::Crop, "crop"}};
  for (const auto& n : named) {
    EXPECT_STREQ(fx::NamedEffect(n.name).cliName, n.cliName);
    int rows = 0;
    for (const fx::Effect& e : fx::Effects()) rows += e.name == n.name;
    EXPECT_EQ(rows, 1) << n.cliName;
  }
  EXPECT_THROW(fx::NamedEffect(fx::EffectName::Unnamed), std::logic_error);
}

// A row copied for a new effect and left with its old command (and switch)
// would hide one of the two from orlena-fx.
TEST(EffectTable, EachCommandNamesOneRow) {
  for (const fx::Effect& e : fx::Effects()) {
    EXPECT_EQ(e.cliSwitch ? fx::FindEffect(e.cliName, e.cliSwitch) : fx::FindEffect(e.cliName), &e) << e.cliName;
  }
}

TEST(EffectTable, OilPaintsWithTheBrushSizeGivenOrItsDefault) {
  const fx::Effect& oil = fx::NamedEffect(fx::EffectName::Oil);
  const cv::Mat photo = fxtest::RandomImage(20, 26, CV_8UC3, 3);
  // Nothing is set yet, so the first run has to fall back on byDefault. Setting 5 on the same args
  // then has to reach OilPaint through the same row.
  fx::EffectArgs args;
  EXPECT_EQ(fxtest::FirstDifference(oil.run(photo, args), fx::OilPaint(photo, fx::kOilBrushSize.byDefault)), "");
  args.Set(fx::kOilBrushSize, 5);
  EXPECT_EQ(fxtest::FirstDifference(oil.run(photo, args), fx::OilPaint(photo, 5)), "");
}

// The geometric rows make the edit GeometryOf names, so the steps that
// replay them and the mappings that carry strokes across them agree.
TEST(EffectTable, GeometricRowsMakeTheirOwnEdit) {
  const cv::Mat photo = fxtest::RandomImage(20, 26, CV_8UC3, 4);
  fx::EffectArgs args;
  args.rect = cv::Rect(3, 4, 10, 6);
  int rows = 0;
  for (const fx::Effect& e : fx::Effects()) {
    if (e.fullSize != fx::FullSize::Geometric) continue;
    ++rows;
    EXPECT_EQ(fxtest::FirstDifference(e.run(photo, args), fx::Apply(fx::GeometryOf(e, args), photo)), "")
        << e.cliName;
  }
  EXPECT_EQ(rows, 4);
  EXPECT_THROW(fx::GeometryOf(fx::NamedEffect(fx::EffectName::Oil), args), std::logic_error);
  // A rectangle beyond the photo is a refusal the user can mend, naming the photo's size.
  args.rect = cv::Rect(20, 0, 10, 6);
  try {
    fx::NamedEffect(fx::EffectName::Crop).run(photo, args);
    ADD_FAILURE() << "cropped outside the photo";
  } catch (const fx::EffectRefused& e) {
    EXPECT_NE(std::string(e.what()).find("26 x 20"), std::string::npos) << e.what();
  }
}

}  // namespace
