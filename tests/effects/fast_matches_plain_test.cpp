// The fast effects against their literal per-pixel forms, byte for byte:
// every row of the table that names one.
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect_test_images.h"
#include "effect_table/effect_table.h"
#include "effects/filters.h"
#include "effects/plain/plain_filters.h"

namespace {

using fxtest::FirstDifference;

// Every row with a literal form, run with its settings' defaults.
std::vector<const fx::Effect*> RowsWithAPlainForm() {
  std::vector<const fx::Effect*> rows;
  for (const fx::Effect& e : fx::Effects())
    if (e.plain) rows.push_back(&e);
  return rows;
}

cv::Mat Fast(const fx::Effect* row, const cv::Mat& in) { return row->run(in, {}); }
cv::Mat Plain(const fx::Effect* row, const cv::Mat& in) { return row->plain(in, {}); }

TEST(FastMatchesPlainEverywhere, EveryFilterHasAPlainForm) {
  for (const fx::Effect* f : fx::FilterListEffects()) EXPECT_NE(f->plain, nullptr) << f->listItem;
}

class FastMatchesPlain : public ::testing::TestWithParam<const fx::Effect*> {};

TEST_P(FastMatchesPlain, OnRandomImagesOfManyShapes) {
  const fx::Effect* p = GetParam();
  std::vector<cv::Size> sizes = fxtest::OddShapes();
  // Around the Ghost's reach of 16 and band height, and large enough for the
  // passes to spread over threads.
  for (cv::Size s : {cv::Size(16, 16), cv::Size(17, 17), cv::Size(32, 48), cv::Size(33, 49),
                     cv::Size(64, 47), cv::Size(203, 157), cv::Size(640, 481)})
    sizes.push_back(s);
  for (const cv::Size& size : sizes) {
    for (uint64_t seed : {1, 2}) {
      cv::Mat in = fxtest::RandomImage(size.height, size.width, CV_8UC3, seed * 1000 + size.area());
      ASSERT_EQ(FirstDifference(Fast(p, in), Plain(p, in)), "") << size << " seed " << seed;
    }
  }
}

TEST_P(FastMatchesPlain, OnAPhotoAndARegionOfIt) {
  const fx::Effect* p = GetParam();
  cv::Mat photo = cv::imread(ORLENA_TEST_DATA "/astronaut.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  EXPECT_EQ(FirstDifference(Fast(p, photo), Plain(p, photo)), "");
  cv::Mat region = photo(cv::Rect(31, 17, 301, 203));
  EXPECT_EQ(FirstDifference(Fast(p, region), Plain(p, region)), "");
}

// Cartoon finds its edges a window of rows at a time, a stretch of rows per
// thread, and darkens in bands: a tall photo crosses all those edges, at
// several thread counts; a wide one, whose windows and bands hold fewer
// rows (and whose smoothing runs in strips of columns), too.
TEST(FastMatchesPlainEverywhere, CartoonAcrossBandsAndThreads) {
  cv::Mat photo = cv::imread(ORLENA_TEST_DATA "/astronaut.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  cv::Mat tall, wide;
  cv::resize(photo, tall, cv::Size(263, 1097), 0, 0, cv::INTER_CUBIC);
  cv::resize(photo, wide, cv::Size(5000, 150), 0, 0, cv::INTER_CUBIC);
  for (const cv::Mat& picture : {tall, wide}) {
    const cv::Mat expected = fx::plain::Cartoon(picture);
    for (int threads : {1, 2, 3, 7}) {
      fxtest::WorkerThreads use(threads);
      EXPECT_EQ(FirstDifference(fx::Cartoon(picture), expected), "") << picture.size() << ", " << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, FastMatchesPlain, ::testing::ValuesIn(RowsWithAPlainForm()),
                         [](const ::testing::TestParamInfo<const fx::Effect*>& info) {
                           return fxtest::RowTestName(*info.param);
                         });

// The pixel-wise filters over every 8-bit colour once.
TEST(FastMatchesPlainEverywhere, EveryColourThroughThePixelwiseFilters) {
  static const cv::Mat all = fxtest::AllColours();
  int pixelwise = 0;
  for (const fx::Effect* p : RowsWithAPlainForm()) {
    if (!p->perPixel) continue;
    ++pixelwise;
    EXPECT_EQ(FirstDifference(Fast(p, all), Plain(p, all)), "") << p->cliName;
  }
  EXPECT_GE(pixelwise, 5);
}

// Neon saturates at a sum of squares of 651; every sum below it that two
// differences can make, and some beyond, in both orders.
TEST(FastMatchesPlainEverywhere, NeonOverAllSmallSumsOfSquares) {
  cv::Mat in(2, 2 * 40 * 40, CV_8UC3, cv::Scalar::all(100));
  for (int a = 0; a < 40; ++a) {
    for (int b = 0; b < 40; ++b) {
      int x = 2 * (a * 40 + b);
      in.at<cv::Vec3b>(1, x) = cv::Vec3b(uchar(100 - a), uchar(100 + a), uchar(100 - b));
      in.at<cv::Vec3b>(0, x + 1) = cv::Vec3b(uchar(100 - b), uchar(100 + b), uchar(100 - a));
    }
  }
  EXPECT_EQ(FirstDifference(fx::Neon(in), fx::plain::Neon(in)), "");
}

}  // namespace
