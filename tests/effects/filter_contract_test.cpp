// What every filter promises its caller, and every other row a photo alone
// runs: the input untouched, a new image of the same size that shares no
// pixels with it, the type its row gives, the same result on every run, and
// no trouble with degenerate shapes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effect_table/effect_table.h"
#include "effect_test_images.h"
#include "effects/filters.h"

namespace {

using fxtest::FirstDifference;

// The thirteen filters of the list, in its order and under their names;
// a filter added to the table may stand anywhere among them.
TEST(FilterList, EntriesInListOrder) {
  const struct { const char* item; const char* cli; cv::Mat (*apply)(const cv::Mat&); } expected[] = {
      {"Lomo", "lomo", fx::Lomo},
      {"Sketch", "sketch", fx::Sketch},
      {"Nostalgic", "nostalgic", fx::Nostalgic},
      {"Comic Strip", "comic-strip", fx::ComicStrip},
      {"Cartoon", "cartoon", fx::Cartoon},
      {"Magic Mirror", "magic-mirror", fx::MagicMirror},
      {"Relief", "relief", fx::Relief},
      {"Carving", "carving", fx::Carving},
      {"Ghost", "ghost", fx::Ghost},
      {"Dark", "dark", fx::Dark},
      {"Punch", "punch", fx::Punch},
      {"Neon", "neon", fx::Neon},
      {"Light", "light", fx::Light},
  };
  const auto& filters = fx::FilterListEffects();
  const cv::Mat photo = fxtest::RandomImage(24, 32, CV_8UC3, 7);
  size_t next = 0;
  for (const auto& e : expected) {
    while (next < filters.size() && std::string(filters[next]->listItem) != e.item) ++next;
    ASSERT_LT(next, filters.size()) << e.item << " is missing or out of order";
    const fx::Effect* f = filters[next++];
    EXPECT_STREQ(f->cliName, e.cli) << e.item;
    EXPECT_EQ(FirstDifference(f->run(photo, {}), e.apply(photo)), "") << e.item;
  }
  for (const fx::Effect* f : filters) {
    EXPECT_EQ(f->input, fx::EffectInput::FilterBase) << f->listItem;
    int rows = 0;
    for (const fx::Effect* g : filters) rows += std::string(g->listItem) == f->listItem;
    EXPECT_EQ(rows, 1) << f->listItem << " is in the list more than once";
  }
}

// The type of the row's result for a BGR photo.
int ResultType(const fx::Effect* f) { return f->result == fx::ResultKind::Grey ? CV_8UC1 : CV_8UC3; }

// The rows a photo alone can run: every one but those that find faces (the
// face swap, "Skin only"), which need the landmark model, and the crop,
// which needs its rectangle.
std::vector<const fx::Effect*> RowsOfAPhotoAlone() {
  std::vector<const fx::Effect*> rows;
  for (const fx::Effect& e : fx::Effects())
    if (!e.findsFaces && !e.needsDonor && !e.needsRect) rows.push_back(&e);
  return rows;
}

// The size of the row's result: the picture's, but for the geometric rows,
// whose edit says it (a turn swaps the sides).
cv::Size ResultSize(const fx::Effect* f, cv::Size picture) {
  return f->fullSize == fx::FullSize::Geometric ? fx::SizeAfter(fx::GeometryOf(*f, {}), picture) : picture;
}

class EveryEffect : public ::testing::TestWithParam<const fx::Effect*> {};

TEST_P(EveryEffect, LeavesItsInputAloneAndReturnsANewImage) {
  const fx::Effect* f = GetParam();
  cv::Mat photo = cv::imread(ORLENA_TEST_DATA "/mona.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  const cv::Mat before = photo.clone();

  cv::Mat out = f->run(photo, {});
  EXPECT_EQ(FirstDifference(photo, before), "");
  EXPECT_EQ(out.size(), ResultSize(f, photo.size()));
  EXPECT_EQ(out.type(), ResultType(f));
  EXPECT_FALSE(fxtest::SharesPixels(out, photo));
  EXPECT_EQ(FirstDifference(f->run(photo, {}), out), "") << "a second run differs";
}

TEST_P(EveryEffect, ReadsARegionOfALargerImageLikeACopyOfIt) {
  const fx::Effect* f = GetParam();
  cv::Mat parent = fxtest::RandomImage(60, 70, CV_8UC3, 31);
  cv::Mat region = parent(cv::Rect(5, 7, 41, 33));
  const cv::Mat before = parent.clone();
  cv::Mat out = f->run(region, {});
  EXPECT_EQ(FirstDifference(parent, before), "");
  EXPECT_FALSE(fxtest::SharesPixels(out, parent));
  EXPECT_EQ(FirstDifference(out, f->run(region.clone(), {})), "");
}

TEST_P(EveryEffect, CopesWithDegenerateShapes) {
  const fx::Effect* f = GetParam();
  for (const cv::Size& size : fxtest::OddShapes()) {
    cv::Mat in = fxtest::RandomImage(size.height, size.width, CV_8UC3, 41);
    const cv::Mat before = in.clone();
    cv::Mat out = f->run(in, {});
    EXPECT_EQ(out.size(), ResultSize(f, size));
    EXPECT_EQ(out.type(), ResultType(f)) << size;
    EXPECT_EQ(FirstDifference(in, before), "") << size;
  }
}

INSTANTIATE_TEST_SUITE_P(, EveryEffect, ::testing::ValuesIn(RowsOfAPhotoAlone()),
                         [](const ::testing::TestParamInfo<const fx::Effect*>& info) {
                           return fxtest::RowTestName(*info.param);
                         });

// A picture of another kind than three-channel BGR is refused, as the
// library's own functions refuse it, or handled whole: "Dark" and "Light"
// change every sample alike, "Sketch" greys four channels too. Never is it
// read past its rows (which the sanitizer build would also report).
TEST(FilterContract, OtherPictureKindsAreRefusedOrHandledWhole) {
  for (const fx::Effect* f : fx::FilterListEffects()) {
    for (const int type : {CV_8UC1, CV_8UC4}) {
      const bool taken = std::find(f->alsoTakes.begin(), f->alsoTakes.end(), type) != f->alsoTakes.end();
      const cv::Mat odd = fxtest::RandomImage(20, 24, type, 3);
      if (taken) {
        EXPECT_EQ(f->run(odd, {}).size(), odd.size()) << f->listItem << ", type " << type;
      } else {
        EXPECT_THROW(f->run(odd, {}), cv::Exception) << f->listItem << ", type " << type;
      }
    }
  }
}

}  // namespace
