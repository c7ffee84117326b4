/*
 * Checks five filters whose output pixel depends on pixels elsewhere in the image, mostly against
 * numbers worked out by hand. Uniform images show what a filter gives when there is nothing to
 * tell apart, small hand-made ones (Line builds the one-pixel-thick ones) give exact values, and
 * random ones test rules that must hold pixel by pixel. Whole images are compared through
 * FirstDifference, single pixels through at<cv::Vec3b>.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "effect_test_images.h"
#include "effects/filters.h"

namespace {

using fxtest::FirstDifference;
using fxtest::Uniform;

// A black line one pixel thick, lying or standing, with the listed positions set to grey. Indices
// must lie in 0 to length - 1; if one is listed twice, the later value wins.
cv::Mat Line(int length, bool vertical, std::vector<std::pair<int, int>> setValues) {
  cv::Mat m = Uniform(vertical ? length : 1, vertical ? 1 : length, {0, 0, 0});
  for (auto [index, v] : setValues) m.at<cv::Vec3b>(vertical ? index : 0, vertical ? 0 : index) = {uchar(v), uchar(v), uchar(v)};
  return m;
}

TEST(ReliefAndCarving, UniformAndTinyImagesAreMidGrey) {
  // Equal samples differ by 0, which leaves the offset 128. The sizes 1 x 1, 2 x 9 and 9 x 2 have
  // no inner pixel that a frame could copy, yet must come out grey too.
  for (auto filter : {fx::Relief, fx::Carving}) {
    for (cv::Size size : {cv::Size(5, 4), cv::Size(3, 3), cv::Size(1, 1), cv::Size(2, 9), cv::Size(9, 2)}) {
      EXPECT_EQ(FirstDifference(filter(Uniform(size.height, size.width, {10, 200, 77})),
                                Uniform(size.height, size.width, {128, 128, 128})),
                "")
          << size;
    }
  }
}

TEST(ReliefAndCarving, DiagonalDifferenceClampedAndFrameRepeatsNearest) {
  // 3 x 3: one inner pixel, from A(2, 2) and A(1, 0); the frame copies it.
  cv::Mat a = Uniform(3, 3, {90, 90, 90});
  a.at<cv::Vec3b>(2, 2) = {200, 10, 100};
  a.at<cv::Vec3b>(1, 0) = {50, 100, 100};
  // Blue: 200 - 50 + 128 = 278, capped at 255; green: 10 - 100 + 128 = 38; red: 100 - 100 + 128 =
  // 128. Carving swaps the operands: -22 is raised to 0, then 218 and 128.
  EXPECT_EQ(FirstDifference(fx::Relief(a), Uniform(3, 3, {255, 38, 128})), "");
  EXPECT_EQ(FirstDifference(fx::Carving(a), Uniform(3, 3, {0, 218, 128})), "");
}

TEST(ReliefAndCarving, FrameTakesTheNearestComputedPixel) {
  cv::Mat a = fxtest::RandomImage(6, 7, CV_8UC3, 21);
  for (auto filter : {fx::Relief, fx::Carving}) {
    cv::Mat out = filter(a);
    for (int y = 0; y < out.rows; ++y) {
      for (int x = 0; x < out.cols; ++x) {
        // Inner pixels clamp to themselves, so only the frame is really tested: of 6 rows, row 0
        // must repeat row 1 and row 5 must repeat row 4.
        int ny = std::clamp(y, 1, out.rows - 2), nx = std::clamp(x, 1, out.cols - 2);
        EXPECT_EQ(out.at<cv::Vec3b>(y, x), out.at<cv::Vec3b>(ny, nx)) << y << "," << x;
      }
    }
  }
}

TEST(ReliefAndCarving, UnclampedSamplesAddUpTo256) {
  cv::Mat a = fxtest::RandomImage(30, 40, CV_8UC3, 4);
  cv::Mat relief = fx::Relief(a), carving = fx::Carving(a);
  int unclamped = 0;
  for (int y = 1; y < a.rows - 1; ++y) {
    // Counts samples, three to a pixel, so i + 3 and i - 3 are the same channel one pixel to the
    // right and left. Skipping the outer columns keeps both inside the row.
    for (int i = 3; i < (a.cols - 1) * 3; ++i) {
      int r = relief.ptr<uchar>(y)[i], c = carving.ptr<uchar>(y)[i];
      int expected = std::clamp(a.ptr<uchar>(y + 1)[i + 3] - a.ptr<uchar>(y)[i - 3] + 128, 0, 255);
      ASSERT_EQ(r, expected) << y << "," << i;
      // For a difference d relief is 128 + d and carving 128 - d, hence the sum 256. At 0 or 255
      // relief may have been clamped: d = 150 gives 255 and 0.
      if (r > 0 && r < 255) {
        ++unclamped;
        EXPECT_EQ(r + c, 256);
      }
    }
  }
  // Keeps the sum check from passing by being skipped; the loops visit 28 x 114 = 3192 samples.
  EXPECT_GT(unclamped, 1000);
}

TEST(Neon, UniformImageIsBlackButTheLastRowAndColumn) {
  cv::Mat in = Uniform(5, 6, {30, 60, 90});
  cv::Mat expected = Uniform(5, 6, {0, 0, 0});
  // The last row and column lack a neighbour below or to the right, so they are expected to keep
  // the source's values.
  in.row(4).copyTo(expected.row(4));
  in.col(5).copyTo(expected.col(5));
  EXPECT_EQ(FirstDifference(fx::Neon(in), expected), "");
}

TEST(Neon, GlowOfTheDifferencesBelowAndRight) {
  // 2 x 2 blocks: p = 100 at top left, below 100 - dd, right 100 - dr.
  const struct { int dd, dr, glow; } cases[] = {
      {0, 0, 0}, {1, 0, 10}, {0, 1, 10}, {1, 1, 14}, {1, 2, 22}, {3, 4, 50},
      {5, 5, 70}, {25, 0, 250}, {0, 26, 255}, {-26, 0, 255}, {-100, 100, 255},
  };
  // The glow is 10 sqrt(dd^2 + dr^2), truncated and capped: (5, 5) gives 70.7, so 70, and (0, 26)
  // gives 260, so 255. Squaring drops the sign, so -26 glows like 26.
  for (const auto& c : cases) {
    cv::Mat in = Uniform(2, 2, {100, 100, 100});
    in.at<cv::Vec3b>(1, 0) = cv::Vec3b::all(uchar(100 - c.dd));
    in.at<cv::Vec3b>(0, 1) = cv::Vec3b::all(uchar(100 - c.dr));
    cv::Mat out = fx::Neon(in);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b::all(uchar(c.glow))) << c.dd << "," << c.dr;
    EXPECT_EQ(out.at<cv::Vec3b>(1, 1), in.at<cv::Vec3b>(1, 1));
  }
}

TEST(Ghost, UniformAndSinglePixelImagesStay) {
  for (cv::Size size : {cv::Size(1, 1), cv::Size(40, 35), cv::Size(3, 50)}) {
    cv::Mat in = Uniform(size.height, size.width, {17, 200, 99});
    EXPECT_EQ(FirstDifference(fx::Ghost(in), in), "") << size;
  }
  cv::Mat dot = Uniform(1, 1, {1, 2, 3});
  EXPECT_EQ(FirstDifference(fx::Ghost(dot), dot), "");
}

TEST(Ghost, ReadsSeeValuesAlreadyRewritten) {
  // A 33-pixel line, 200 at index 16: index 0 becomes 100; 1..16 read the new
  // 100 (50); 17..32 read the new 50s sixteen back (25). Reading an untouched
  // copy would give 100, 0 ... instead. Both directions behave alike.
  std::vector<int> expected(33, 25);
  // Index 0 is (0 + 0 + 200 + 200) / 4 = 100. Index 16 loses its own 200, as its mean comes from
  // index 0, now 100, and index 32, still 0.
  expected[0] = 100;
  for (int i = 1; i <= 16; ++i) expected[i] = 50;
  for (bool vertical : {false, true}) {
    cv::Mat out = fx::Ghost(Line(33, vertical, {{16, 200}}));
    for (int i = 0; i < 33; ++i) {
      cv::Vec3b p = out.at<cv::Vec3b>(vertical ? i : 0, vertical ? 0 : i);
      EXPECT_EQ(p, cv::Vec3b::all(uchar(expected[i]))) << (vertical ? "row " : "column ") << i;
    }
  }
}

TEST(Ghost, RoundsTheMeanOfFourHalfUp) {
  // 17-pixel line: index 0 reads itself and index 16 twice each.
  const struct { int first, last, mean0; } cases[] = {{0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {255, 254, 255}};
  // Adding 2 before dividing by 4 gives the rounding: (0 + 0 + 1 + 1 + 2) / 4 = 1, and (510 + 508
  // + 2) / 4 = 255.
  for (const auto& c : cases) {
    cv::Mat out = fx::Ghost(Line(17, false, {{0, c.first}, {16, c.last}}));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b::all(uchar(c.mean0))) << c.first << "," << c.last;
  }
}

TEST(MagicMirror, SmallImagesAndTheCentreStay) {
  for (cv::Size size : {cv::Size(1, 1), cv::Size(2, 2)}) {
    cv::Mat in = fxtest::RandomImage(size.height, size.width, CV_8UC3, 9);
    EXPECT_EQ(FirstDifference(fx::MagicMirror(in), in), "") << size;
  }
  cv::Mat in = fxtest::RandomImage(31, 44, CV_8UC3, 10);
  EXPECT_EQ(fx::MagicMirror(in).at<cv::Vec3b>(15, 22), in.at<cv::Vec3b>(15, 22));
}

TEST(MagicMirror, PixelsShowTheSourceAlongTheRay) {
  // 5 x 5: centre (2, 2), R = 3. Pixel (y, x) shows source (sy, sx); the
  // quotient truncates toward zero, so (0, 1) takes column 2, not 1.
  cv::Mat in(5, 5, CV_8UC3);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) in.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(y), uchar(x), 7);
  const struct { int y, x, sy, sx; } cases[] = {
      {0, 0, 1, 1}, {0, 1, 1, 2}, {0, 2, 1, 2}, {1, 1, 2, 2}, {2, 2, 2, 2},
      {4, 4, 3, 3}, {3, 4, 2, 3}, {4, 0, 3, 1},
  };
  // For (0, 1) the offset from the centre is (-2, -1) and its length 2.24 truncates to 2. Scaled
  // by 2 / 3 the offset is (-1.33, -0.67), truncated to (-1, 0), which leads to source (1, 2).
  cv::Mat out = fx::MagicMirror(in);
  for (const auto& c : cases)
    EXPECT_EQ(out.at<cv::Vec3b>(c.y, c.x), cv::Vec3b(uchar(c.sy), uchar(c.sx), 7)) << c.y << "," << c.x;
}

TEST(MagicMirror, PixelsAtRadiusOrBeyondKeepTheirValue) {
  for (cv::Size size : {cv::Size(4, 4), cv::Size(10, 2), cv::Size(40, 3)}) {
    cv::Mat in = fxtest::RandomImage(size.height, size.width, CV_8UC3, 12);
    cv::Mat out = fx::MagicMirror(in);
    const int cx = in.cols / 2, cy = in.rows / 2;
    // Half the diagonal, truncated like the distance below. In 4 x 4 it is 2.83, so 2, and the
    // corner (0, 0), also 2.83 from the centre (2, 2), counts as 2 and is kept.
    const int radius = static_cast<int>(std::sqrt(float(in.rows * in.rows + in.cols * in.cols)) * 0.5f);
    int kept = 0;
    for (int y = 0; y < in.rows; ++y) {
      for (int x = 0; x < in.cols; ++x) {
        int dist = static_cast<int>(std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy))));
        if (dist < radius) continue;
        ++kept;
        EXPECT_EQ(out.at<cv::Vec3b>(y, x), in.at<cv::Vec3b>(y, x)) << size << " " << y << "," << x;
      }
    }
    EXPECT_GT(kept, 0) << size;
  }
}

}  // namespace
