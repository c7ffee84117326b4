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
  } named[] = {{fx::EffectName::Smooth, "smooth"}, {fx::EffectName::Oil, "oil"}, {fx::EffectName::FaceSwap, "faceswap"}};
  for (const auto& n : named) {
    EXPECT_STREQ(fx::NamedEffect(n.name).cliName, n.cliName);
    int rows = 0;
    for (const fx::Effect& e : fx::Effects()) rows += e.name == n.name;
    EXPECT_EQ(rows, 1) << n.cliName;
  }
  EXPECT_THROW(fx::NamedEffect(fx::EffectName::Unnamed), std::logic_error);
}

// A row copied for a new effect and left with its old command would hide
// one of the two from orlena-fx.
TEST(EffectTable, EachCommandNamesOneRow) {
  for (const fx::Effect& e : fx::Effects()) {
    EXPECT_EQ(fx::FindEffect(e.cliName), &e) << e.cliName;
  }
}

TEST(EffectTable, OilPaintsWithTheBrushSizeGivenOrItsDefault) {
  const fx::Effect& oil = fx::NamedEffect(fx::EffectName::Oil);
  const cv::Mat photo = fxtest::RandomImage(20, 26, CV_8UC3, 3);
  fx::EffectArgs args;
  EXPECT_EQ(fxtest::FirstDifference(oil.run(photo, args), fx::OilPaint(photo, fx::kOilBrushSize.byDefault)), "");
  args.Set(fx::kOilBrushSize, 5);
  EXPECT_EQ(fxtest::FirstDifference(oil.run(photo, args), fx::OilPaint(photo, 5)), "");
}

}  // namespace
