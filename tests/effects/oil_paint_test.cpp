#include "effects/oil_paint.h"
#include "effects/plain/oil_paint_plain.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat Grey(std::vector<uchar> values) {
  cv::Mat row(1, static_cast<int>(values.size()), CV_8UC1, values.data());
  cv::Mat bgr;
  cv::merge(std::vector<cv::Mat>{row, row, row}, bgr);
  return bgr;  // merge copies, so values may go
}

// Random noise makes nearly every window a tie; few distinct values make
// large counts and real winners. Both matter for the argmax.
cv::Mat Noise(int rows, int cols, int distinct, uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat img(rows, cols, CV_8UC3);
  rng.fill(img, cv::RNG::UNIFORM, 0, distinct);
  if (distinct < 256) img *= 255 / std::max(1, distinct - 1);
  return img;
}

struct Shape {
  int rows, cols;
};

class OilPaintMatchesPlain : public ::testing::TestWithParam<Shape> {};

TEST_P(OilPaintMatchesPlain, EveryBrushSizeOnNoiseAndFewLevels) {
  const Shape s = GetParam();
  for (int distinct : {256, 4}) {
    const cv::Mat img = Noise(s.rows, s.cols, distinct, 1000 * s.rows + s.cols + distinct);
    for (int brush = 1; brush <= 8; ++brush) {
      EXPECT_TRUE(SameBytes(fx::OilPaint(img, brush), fx::plain::OilPaint(img, brush)))
          << s.rows << "x" << s.cols << " distinct " << distinct << " brush " << brush;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, OilPaintMatchesPlain,
                         ::testing::Values(Shape{1, 1}, Shape{1, 40}, Shape{40, 1}, Shape{2, 2},
                                           Shape{17, 17}, Shape{19, 23}, Shape{37, 5},
                                           Shape{5, 37}, Shape{64, 48}));

TEST(OilPaint, MatchesPlainOnPhotoRegionView) {
  const cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + "/baboon.jpg");
  ASSERT_FALSE(photo.empty());
  // A region view: rows are not contiguous in memory.
  const cv::Mat region = photo(cv::Rect(100, 150, 90, 70));
  for (int brush : {1, 3, 8})
    EXPECT_TRUE(SameBytes(fx::OilPaint(region, brush), fx::plain::OilPaint(region, brush)))
        << "brush " << brush;
}

TEST(OilPaint, UniformImageUnchanged) {
  for (const cv::Scalar& colour : {cv::Scalar(0, 0, 0), cv::Scalar(255, 255, 255),
                                  cv::Scalar(12, 200, 77)}) {
    const cv::Mat img(13, 21, CV_8UC3, colour);
    for (int brush = 1; brush <= 8; ++brush)
      EXPECT_TRUE(SameBytes(fx::OilPaint(img, brush), img)) << colour << " brush " << brush;
  }
}

// Grey pixels u, v, v seen in one window: if u and v share a level the three
// are averaged (below v), otherwise v's level wins 2 to 1 and gives v.
TEST(OilPaint, GreyValuesMapToLevels) {
  struct Case {
    uchar u, v;
    bool sameLevel;
  };
  const Case cases[] = {{0, 1, true},     {1, 2, false},    {2, 3, true},
                        {252, 253, true}, {253, 254, false}, {254, 255, false}};
  for (const Case& c : cases) {
    const cv::Mat out = fx::OilPaint(Grey({c.u, c.v, c.v}), 2);
    const bool gaveV = out.at<cv::Vec3b>(0, 0) == cv::Vec3b(c.v, c.v, c.v);
    EXPECT_EQ(gaveV, !c.sameLevel) << int(c.u) << " vs " << int(c.v);
  }
}

TEST(OilPaint, TieGoesToDarkerLevel) {
  for (const cv::Mat& img : {Grey({50, 50, 200, 200}), Grey({200, 200, 50, 50}),
                             Grey({200, 50, 200, 50})}) {
    const cv::Mat out = fx::OilPaint(img, 3);  // every window holds all four
    EXPECT_TRUE(SameBytes(out, cv::Mat(1, 4, CV_8UC3, cv::Scalar::all(50)))) << img;
  }
}

TEST(OilPaint, MeanIsTruncated) {
  struct Case {
    uchar r0, r1, r2, expected;
  };
  // Blue and green 10 keep every pixel at grey 10 or 11: one level.
  for (const Case& c : {Case{10, 10, 11, 10}, Case{10, 11, 11, 10}, Case{11, 11, 12, 11}}) {
    cv::Mat img(1, 3, CV_8UC3, cv::Scalar(10, 10, 0));
    img.at<cv::Vec3b>(0, 0)[2] = c.r0;
    img.at<cv::Vec3b>(0, 1)[2] = c.r1;
    img.at<cv::Vec3b>(0, 2)[2] = c.r2;
    const cv::Mat out = fx::OilPaint(img, 2);
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(out.at<cv::Vec3b>(0, x), cv::Vec3b(10, 10, c.expected))
          << int(c.r0) << "," << int(c.r1) << "," << int(c.r2) << " at " << x;
  }
}

// In a corner the brush-1 window is the 2x2 inside the image: there the dark
// and bright pixels tie 2 to 2 and the dark one wins. A window padded by
// repeating the edge would let the bright corner win; one shifted inward
// would let the filler win. Flipping puts the pattern in every corner.
TEST(OilPaint, WindowIsCutAtEveryCorner) {
  cv::Mat img(4, 5, CV_8UC3, cv::Scalar::all(30));
  img.at<cv::Vec3b>(0, 0) = img.at<cv::Vec3b>(1, 1) = cv::Vec3b(200, 200, 200);
  img.at<cv::Vec3b>(0, 1) = img.at<cv::Vec3b>(1, 0) = cv::Vec3b(100, 100, 100);
  for (int flipCode : {2, 0, 1, -1}) {  // 2: as is
    cv::Mat flipped = img.clone();
    if (flipCode != 2) cv::flip(img, flipped, flipCode);
    const int cy = (flipCode == 0 || flipCode == -1) ? img.rows - 1 : 0;
    const int cx = (flipCode == 1 || flipCode == -1) ? img.cols - 1 : 0;
    EXPECT_EQ(fx::OilPaint(flipped, 1).at<cv::Vec3b>(cy, cx), cv::Vec3b(100, 100, 100))
        << "corner " << cy << "," << cx;
  }
}

TEST(OilPaint, LeavesBaseAloneAndRepeats) {
  const cv::Mat base = Noise(30, 41, 256, 7);
  const cv::Mat before = base.clone();
  const cv::Mat first = fx::OilPaint(base, 5);
  const cv::Mat second = fx::OilPaint(base, 5);
  EXPECT_TRUE(SameBytes(base, before));
  EXPECT_TRUE(SameBytes(first, second));
  EXPECT_NE(first.data, base.data);
}

TEST(OilPaint, BrushSizeIsClamped) {
  const cv::Mat img = Noise(25, 31, 4, 11);
  struct Case {
    int given, used;
  };
  for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{9, 8}, Case{1000, 8}})
    EXPECT_TRUE(SameBytes(fx::OilPaint(img, c.given), fx::OilPaint(img, c.used))) << c.given;
  EXPECT_FALSE(SameBytes(fx::OilPaint(img, 1), fx::OilPaint(img, 8)));
}

TEST(OilPaint, EmptyBaseGivesEmptyImage) { EXPECT_TRUE(fx::OilPaint(cv::Mat(), 3).empty()); }

}  // namespace
