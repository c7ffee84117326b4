/*
 * Pins four colour filters to exact bytes worked out beforehand. Each test lists input and output
 * pixels, packs them into two one-row images and compares the filter's result with the expected
 * row, so a case passes only if all three of its samples match. That layout suits these filters
 * because each output pixel depends on its own input pixel alone. Light also gets a sweep over all
 * 256 grey levels, which checks the shape of its curve rather than single values.
 */
#include <gtest/gtest.h>

#include "effect_test_images.h"
#include "effects/filters.h"

namespace {

using fxtest::FirstDifference;

struct ColourCase {
  cv::Vec3b in, out;
};

// One row holding every case's input, and the row of expected outputs.
void ExpectPixelwise(cv::Mat (*filter)(const cv::Mat&), const std::vector<ColourCase>& cases) {
  // Case i sits at column i of both rows, so the x in a failure message is the index of the
  // failing case. The comparison covers size and type as well.
  cv::Mat in(1, static_cast<int>(cases.size()), CV_8UC3), expected(in.size(), CV_8UC3);
  for (size_t i = 0; i < cases.size(); ++i) {
    in.at<cv::Vec3b>(0, static_cast<int>(i)) = cases[i].in;
    expected.at<cv::Vec3b>(0, static_cast<int>(i)) = cases[i].out;
  }
  EXPECT_EQ(FirstDifference(filter(in), expected), "");
}

cv::Vec3b Grey(int v) { return cv::Vec3b(v, v, v); }

TEST(Nostalgic, SepiaExamples) {
  // Triples are in blue, green, red order. Grey 100 comes out as 93, 120, 135, so green and red
  // are raised; on white they stop at 255 while blue ends at 238.
  ExpectPixelwise(fx::Nostalgic, {
                                     {{255, 255, 255}, {238, 255, 255}},
                                     {{0, 0, 0}, {0, 0, 0}},
                                     {{100, 100, 100}, {93, 120, 135}},
                                     {{200, 150, 100}, {133, 171, 192}},
                                     {{10, 20, 30}, {20, 25, 29}},
                                 });
}

TEST(Nostalgic, SumsJustBelowAnIntegerRoundUpThroughFloat) {
  // Each of these has one double sum a hair below an integer (31.999...,
  // 111.999..., 253.999...): truncating the double would lose one; rounding
  // to float first lands on the integer.
  ExpectPixelwise(fx::Nostalgic, {
                                     {{0, 9, 74}, {24, 32, 36}},
                                     {{1, 127, 36}, {77, 99, 112}},
                                     {{1, 212, 231}, {176, 226, 254}},
                                 });
}

TEST(Dark, SquaresEverySample) {
  // The square is divided by 256 and truncated: 255 gives 65025 / 256 = 254, not 255, and 15 gives
  // 225 / 256 = 0, while 16 is the first to reach 1.
  ExpectPixelwise(fx::Dark, {
                                {Grey(255), Grey(254)},
                                {Grey(128), Grey(64)},
                                {Grey(16), Grey(1)},
                                {Grey(15), Grey(0)},
                                {{0, 128, 255}, {0, 64, 254}},
                            });
}

TEST(Punch, CurveTable) {
  const struct { int i, blue, green, red; } table[] = {
      {0, 37, 0, 0},       {32, 53, 8, 2},      {64, 69, 32, 16},    {100, 87, 78, 61},
      {127, 100, 126, 125}, {128, 101, 128, 128}, {160, 117, 184, 202}, {192, 133, 224, 240},
      {224, 149, 248, 254}, {230, 152, 251, 255}, {231, 152, 252, 255}, {244, 159, 255, 255},
      {245, 159, 255, 255}, {255, 164, 255, 255},
  };
  std::vector<ColourCase> cases;
  for (const auto& row : table)
    cases.push_back({Grey(row.i), cv::Vec3b(row.blue, row.green, row.red)});
  // Grey inputs can't reveal swapped channels. Here each channel looks up a different level in its
  // own curve: blue 0 gives 37, green 128 gives 128, red 255 gives 255.
  cases.push_back({{0, 128, 255}, {37, 128, 255}});
  ExpectPixelwise(fx::Punch, cases);
}

TEST(Light, SampleCurve) {
  const struct { int in, out; } samples[] = {
      {0, 0},     {1, 0},     {64, 32},   {100, 78},  {125, 122}, {126, 124}, {127, 126},
      {128, 128}, {129, 130}, {130, 132}, {150, 168}, {192, 223}, {254, 254}, {255, 255},
  };
  std::vector<ColourCase> cases;
  for (const auto& s : samples) cases.push_back({Grey(s.in), Grey(s.out)});
  cases.push_back({{127, 128, 64}, {126, 128, 32}});
  ExpectPixelwise(fx::Light, cases);
}

TEST(Light, NoSampleBecomes127) {
  cv::Mat ramp(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) ramp.at<cv::Vec3b>(0, i) = Grey(i);
  cv::Mat out = fx::Light(ramp);
  // Reshaping to one channel makes 768 plain samples, because countNonZero takes only
  // single-channel input. The curve steps from 126 at input 127 straight to 128 at input 128.
  EXPECT_EQ(cv::countNonZero(out.reshape(1) == 127), 0);
  // The curve never falls.
  for (int i = 1; i < 256; ++i) EXPECT_LE(out.at<cv::Vec3b>(0, i - 1)[0], out.at<cv::Vec3b>(0, i)[0]);
}

}  // namespace
