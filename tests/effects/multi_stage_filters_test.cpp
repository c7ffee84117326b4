#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "effect_test_images.h"
#include "effects/filters.h"

namespace {

using fxtest::FirstDifference;
using fxtest::Uniform;

struct ColourCase {
  cv::Vec3b in, out;
};

TEST(Lomo, UniformGreysKeepGreenAndRedAndCurveBlue) {
  // Greys survive the HSV round trip; blue becomes truncate(10 sqrt(v)).
  const ColourCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},         {{1, 1, 1}, {10, 1, 1}},
      {{4, 4, 4}, {20, 4, 4}},        {{100, 100, 100}, {100, 100, 100}},
      {{200, 200, 200}, {141, 200, 200}}, {{255, 255, 255}, {159, 255, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstDifference(fx::Lomo(Uniform(6, 5, c.in)), Uniform(6, 5, c.out)), "")
        << "input " << c.in;
  }
}

TEST(Lomo, CurveComesBeforeTheSoftening) {
  // Black and white columns: curved first, blue averages 0 and 159; softened
  // first, it would be the curve of a mid grey (about 113).
  cv::Mat stripes(4, 8, CV_8UC3);
  for (int x = 0; x < stripes.cols; ++x)
    stripes.col(x).setTo(cv::Scalar::all(x % 2 ? 255 : 0));
  cv::Mat curved = stripes.clone();
  for (int x = 1; x < curved.cols; x += 2) curved.col(x).setTo(cv::Scalar(159, 255, 255));
  cv::Mat expected;
  cv::blur(curved, expected, cv::Size(2, 2), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  EXPECT_EQ(FirstDifference(fx::Lomo(stripes), expected), "");
}

TEST(Sketch, UniformGreyGivesTheDodgeOfItsNegative) {
  const struct { int grey, out; } cases[] = {
      {0, 0}, {1, 128}, {2, 170}, {64, 252}, {128, 254}, {200, 254}, {254, 254}, {255, 255},
  };
  for (const auto& c : cases) {
    cv::Mat out = fx::Sketch(Uniform(7, 9, cv::Vec3b(c.grey, c.grey, c.grey)));
    ASSERT_EQ(out.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(out != c.out), 0) << "grey " << c.grey;
  }
}

TEST(ComicStrip, UniformImagesBecomeBlack) {
  for (cv::Vec3b colour : {cv::Vec3b(0, 0, 0), cv::Vec3b(10, 20, 30), cv::Vec3b(255, 255, 255)}) {
    cv::Mat out = fx::ComicStrip(Uniform(5, 4, colour));
    ASSERT_EQ(out.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(out), 0) << colour;
  }
}

TEST(ComicStrip, SignedSumsAreTakenAbsoluteAndProductsCapped) {
  // Black and white pin the stretch to identity; the others show |k| with
  // negative k (0, 255, 0), a product capped at 255 (255, 0, 255) and the
  // truncating shift (10, 20, 30).
  cv::Mat row(1, 5, CV_8UC3);
  row.at<cv::Vec3b>(0, 0) = {0, 0, 0};
  row.at<cv::Vec3b>(0, 1) = {255, 255, 255};
  row.at<cv::Vec3b>(0, 2) = {0, 255, 0};
  row.at<cv::Vec3b>(0, 3) = {10, 20, 30};
  row.at<cv::Vec3b>(0, 4) = {255, 0, 255};
  cv::Mat expected = (cv::Mat_<uchar>(1, 5) << 0, 255, 29, 4, 150);
  EXPECT_EQ(FirstDifference(fx::ComicStrip(row), expected), "");
}

TEST(Cartoon, UniformImageIsOnlyQuantised) {
  const ColourCase cases[] = {
      {{100, 130, 255}, {100, 125, 250}},
      {{12, 13, 0}, {0, 25, 0}},
      {{37, 38, 62}, {25, 50, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstDifference(fx::Cartoon(Uniform(20, 24, c.in)), Uniform(20, 24, c.out)), "")
        << "input " << c.in;
  }
}

TEST(Cartoon, EdgesAreDrawnDarkAndFlatAreasStayQuantised) {
  cv::Mat halves = Uniform(40, 40, {255, 255, 255});
  halves(cv::Rect(0, 0, 20, 40)).setTo(cv::Scalar::all(0));
  cv::Mat out = fx::Cartoon(halves);
  ASSERT_EQ(out.type(), CV_8UC3);
  EXPECT_EQ(out.at<cv::Vec3b>(20, 38), cv::Vec3b(250, 250, 250));
  EXPECT_EQ(out.at<cv::Vec3b>(20, 1), cv::Vec3b(0, 0, 0));
  // Beside the edge on the white side the outline darkens the picture.
  EXPECT_LT(out.at<cv::Vec3b>(20, 20)[0], 125);
  EXPECT_LT(out.at<cv::Vec3b>(20, 21)[0], 125);
}

}  // namespace
