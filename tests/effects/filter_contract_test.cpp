// What every filter promises its caller: the input untouched, a new image of
// the same size that shares no pixels with it, the documented type, the same
// result on every run, and no trouble with degenerate shapes.
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effect_table/effect_table.h"
#include "effect_test_images.h"
#include "effects/filters.h"

namespace {

using fxtest::FirstDifference;

TEST(FilterList, EntriesInListOrder) {
  // The order is part of the check: entry i is compared with filter i, both by its two names and
  // by the pixels its row produces.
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
  // Must stop the test on a mismatch, since the loop below indexes expected by the length of the
  // filter list.
  ASSERT_EQ(filters.size(), std::size(expected));
  const cv::Mat photo = fxtest::RandomImage(24, 32, CV_8UC3, 7);
  for (size_t i = 0; i < filters.size(); ++i) {
    EXPECT_STREQ(filters[i]->listItem, expected[i].item) << i;
    EXPECT_STREQ(filters[i]->cliName, expected[i].cli) << i;
    EXPECT_EQ(filters[i]->input, fx::EffectInput::FilterBase) << i;
    EXPECT_EQ(FirstDifference(filters[i]->run(photo, {}), expected[i].apply(photo)), "") << i;
  }
}

// Sketch and Comic Strip return one channel and the others three. The choice goes by the list
// item's text, so renaming either one there means changing it here too.
int ResultType(const fx::Effect* f) {
  std::string item = f->listItem;
  return item == "Sketch" || item == "Comic Strip" ? CV_8UC1 : CV_8UC3;
}

class EveryFilter : public ::testing::TestWithParam<const fx::Effect*> {};

TEST_P(EveryFilter, LeavesItsInputAloneAndReturnsANewImage) {
  const fx::Effect* f = GetParam();
  cv::Mat photo = cv::imread(ORLENA_TEST_DATA "/mona.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  // A deep copy is needed: assigning the Mat would share its pixels, and a filter writing to its
  // input would change both alike.
  const cv::Mat before = photo.clone();

  cv::Mat out = f->run(photo, {});
  EXPECT_EQ(FirstDifference(photo, before), "");
  EXPECT_EQ(out.size(), photo.size());
  EXPECT_EQ(out.type(), ResultType(f));
  EXPECT_FALSE(fxtest::SharesPixels(out, photo));
  // The second run reads the same photo, so state left over from the first, such as a random
  // generator that moved on, would show up as a difference.
  EXPECT_EQ(FirstDifference(f->run(photo, {}), out), "") << "a second run differs";
}

TEST_P(EveryFilter, ReadsARegionOfALargerImageLikeACopyOfIt) {
  const fx::Effect* f = GetParam();
  cv::Mat parent = fxtest::RandomImage(60, 70, CV_8UC3, 31);
  // Rows of the region are 41 * 3 = 123 bytes long but start 70 * 3 = 210 bytes apart, so a filter
  // that takes the rows as contiguous reads the wrong pixels.
  cv::Mat region = parent(cv::Rect(5, 7, 41, 33));
  // Copies the whole parent, not just the region, so that a write beyond the region's edges is
  // caught too.
  const cv::Mat before = parent.clone();
  cv::Mat out = f->run(region, {});
  EXPECT_EQ(FirstDifference(parent, before), "");
  EXPECT_FALSE(fxtest::SharesPixels(out, parent));
  // The clone has no pixels around it. OpenCV's own filters may look past a region's edge into its
  // parent unless the border is isolated, and that would make the two results differ along the
  // edges.
  EXPECT_EQ(FirstDifference(out, f->run(region.clone(), {})), "");
}

TEST_P(EveryFilter, CopesWithDegenerateShapes) {
  const fx::Effect* f = GetParam();
  for (const cv::Size& size : fxtest::OddShapes()) {
    cv::Mat in = fxtest::RandomImage(size.height, size.width, CV_8UC3, 41);
    const cv::Mat before = in.clone();
    cv::Mat out = f->run(in, {});
    EXPECT_EQ(out.size(), size);
    // The type must hold even for a 1 x 1 picture, so a filter can't return early with its input's
    // type when there is too little to work on.
    EXPECT_EQ(out.type(), ResultType(f)) << size;
    EXPECT_EQ(FirstDifference(in, before), "") << size;
  }
}

INSTANTIATE_TEST_SUITE_P(, EveryFilter, ::testing::ValuesIn(fx::FilterListEffects()),
                         [](const ::testing::TestParamInfo<const fx::Effect*>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so spaces are dropped: "Comic Strip" runs as ComicStrip.
                           std::string name;
                           for (const char* c = info.param->listItem; *c; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

// A picture of another kind than three-channel BGR is refused, as the
// library's own functions refuse it, or handled whole: "Dark" and "Light"
// change every sample alike, "Sketch" greys four channels too. Never is it
// read past its rows (which the sanitizer build would also report).
TEST(FilterContract, OtherPictureKindsAreRefusedOrHandledWhole) {
  struct Takes {
    const char* item;
    bool oneChannel, fourChannels;
  };
  // Rows follow the filter list's order, and the name check in the loop stops the test if the two
  // drift apart. A filter added to the list needs a row here.
  const Takes kTakes[] = {
      {"Lomo", false, false},       {"Sketch", false, true},      {"Nostalgic", false, false},
      {"Comic Strip", false, false}, {"Cartoon", false, false},   {"Magic Mirror", false, false},
      {"Relief", false, false},     {"Carving", false, false},    {"Ghost", false, false},
      {"Dark", true, true},         {"Punch", false, false},      {"Neon", false, false},
      {"Light", true, true},
  };
  const auto& filters = fx::FilterListEffects();
  ASSERT_EQ(filters.size(), std::size(kTakes));
  for (size_t i = 0; i < filters.size(); ++i) {
    ASSERT_STREQ(filters[i]->listItem, kTakes[i].item);
    // Pairs each type with its own flag, so every filter is tried twice: Sketch has to throw for
    // one channel and return a picture for four.
    for (const auto& [type, taken] : {std::pair{CV_8UC1, kTakes[i].oneChannel}, std::pair{CV_8UC4, kTakes[i].fourChannels}}) {
      const cv::Mat odd = fxtest::RandomImage(20, 24, type, 3);
      if (taken) {
        EXPECT_EQ(filters[i]->run(odd, {}).size(), odd.size()) << kTakes[i].item << ", type " << type;
      } else {
        // Only cv::Exception counts as a refusal. Returning normally or throwing another type
        // fails the test.
        EXPECT_THROW(filters[i]->run(odd, {}), cv::Exception) << kTakes[i].item << ", type " << type;
      }
    }
  }
}

}  // namespace
