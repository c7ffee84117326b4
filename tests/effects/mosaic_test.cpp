#include "effects/mosaic.h"
#include "effects/plain/mosaic_plain.h"
#include "tests/effects/effect_test_images.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

constexpr int kCell = 20;

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() &&
         (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

cv::Mat Noise(int rows, int cols, int type, uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat img(rows, cols, type);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  return img;
}

// Blue = column, green = row: the tiles then say which pixel each cell took.
cv::Mat PositionCoded(int rows, int cols) {
  cv::Mat img(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) img.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 99);
  return img;
}

cv::Mat Mosaic(const cv::Mat& src) {
  cv::Mat out;
  fx::MakeMosaic(src, out, kCell);
  return out;
}

struct Shape {
  int rows, cols;
};
const Shape kShapes[] = {{45, 67}, {40, 60}, {20, 20}, {60, 41}, {7, 13}, {1, 1}, {1, 50}, {33, 1}};

TEST(MakeMosaic, MatchesPlainForShapesAndChannels) {
  for (const Shape& s : kShapes) {
    for (int type : {CV_8UC3, CV_8UC1, CV_8UC4}) {
      const cv::Mat src = Noise(s.rows, s.cols, type, s.rows * 100 + s.cols);
      cv::Mat plain;
      fx::plain::MakeMosaic(src, plain, kCell);
      EXPECT_TRUE(SameBytes(Mosaic(src), plain))
          << s.rows << "x" << s.cols << " channels " << CV_MAT_CN(type);
    }
  }
  // A region view, whose rows are not contiguous.
  const cv::Mat big = Noise(90, 90, CV_8UC3, 5);
  const cv::Mat region = big(cv::Rect(3, 7, 61, 47));
  cv::Mat plain;
  fx::plain::MakeMosaic(region, plain, kCell);
  EXPECT_TRUE(SameBytes(Mosaic(region), plain));
}

// Each cell is one colour, picked from that cell of the source with the
// bottom and right edges repeated outward.
TEST(MakeMosaic, EachCellIsOneColourOfItsOwnCell) {
  for (const Shape& s : kShapes) {
    const cv::Mat src = Noise(s.rows, s.cols, CV_8UC3, s.rows + s.cols);
    const cv::Mat out = Mosaic(src);
    ASSERT_EQ(out.size(), src.size());
    cv::Mat padded;
    cv::copyMakeBorder(src, padded, 0, kCell, 0, kCell, cv::BORDER_REPLICATE);
    for (int y0 = 0; y0 < s.rows; y0 += kCell) {
      for (int x0 = 0; x0 < s.cols; x0 += kCell) {
        const cv::Rect cell(x0, y0, std::min(kCell, s.cols - x0), std::min(kCell, s.rows - y0));
        const cv::Vec3b colour = out.at<cv::Vec3b>(y0, x0);
        EXPECT_TRUE(SameBytes(out(cell), cv::Mat(cell.size(), CV_8UC3, cv::Scalar(colour))))
            << s.rows << "x" << s.cols << " cell " << cell;
        const cv::Mat around = padded(cv::Rect(x0, y0, kCell, kCell));
        EXPECT_TRUE(std::find(around.begin<cv::Vec3b>(), around.end<cv::Vec3b>(), colour) !=
                    around.end<cv::Vec3b>())
            << s.rows << "x" << s.cols << " cell " << cell;
      }
    }
  }
}

TEST(MakeMosaic, SameSizeGivesSamePicks) {
  const cv::Mat coded = PositionCoded(57, 83);
  const cv::Mat first = Mosaic(coded);
  EXPECT_TRUE(SameBytes(first, Mosaic(coded)));
  // Other pixels of the same size: the same positions are picked.
  cv::Mat shifted = coded + cv::Scalar(0, 0, 100);
  cv::Mat picks = Mosaic(shifted) - cv::Scalar(0, 0, 100);
  EXPECT_TRUE(SameBytes(first, picks));
}

// A width of 40 is padded to 60 all the same, so a row of cells takes three
// pairs of draws and the second row starts with the seventh draw.
TEST(MakeMosaic, MultipleOfCellStillPaddedByFullBand) {
  const cv::Mat out = Mosaic(PositionCoded(40, 40));
  ASSERT_EQ(out.size(), cv::Size(40, 40));
  cv::RNG rng;
  for (int skip = 0; skip < 3 * 2; ++skip) rng.uniform(0, kCell);
  const int dx = rng.uniform(0, kCell);
  const int dy = rng.uniform(0, kCell);
  EXPECT_EQ(out.at<cv::Vec3b>(kCell, 0), cv::Vec3b(dx, kCell + dy, 99));
}

TEST(MakeMosaic, SmallImageBecomesOneOfItsOwnColours) {
  const cv::Mat src = Noise(7, 13, CV_8UC3, 3);
  const cv::Mat out = Mosaic(src);
  const cv::Vec3b colour = out.at<cv::Vec3b>(0, 0);
  EXPECT_TRUE(SameBytes(out, cv::Mat(src.size(), CV_8UC3, cv::Scalar(colour))));
  EXPECT_TRUE(std::find(src.begin<cv::Vec3b>(), src.end<cv::Vec3b>(), colour) !=
              src.end<cv::Vec3b>());
}

TEST(MakeMosaic, UniformImageUnchanged) {
  for (const Shape& s : kShapes) {
    const cv::Mat src(s.rows, s.cols, CV_8UC3, cv::Scalar(3, 140, 251));
    EXPECT_TRUE(SameBytes(Mosaic(src), src)) << s.rows << "x" << s.cols;
  }
}

// A grey image takes the grey value of the very pixel a colour image of the
// same size would take.
TEST(MakeMosaic, OneChannelPicksTheSamePixels) {
  const cv::Mat colour = Noise(45, 67, CV_8UC3, 9);
  cv::Mat blue;
  cv::extractChannel(colour, blue, 0);
  cv::Mat colourBlue;
  cv::extractChannel(Mosaic(colour), colourBlue, 0);
  const cv::Mat out = Mosaic(blue);
  EXPECT_EQ(out.type(), CV_8UC1);
  EXPECT_TRUE(SameBytes(out, colourBlue));
}

TEST(MakeMosaic, OutputOwnsItsPixelsEvenWhenItIsTheSource) {
  const cv::Mat src = Noise(45, 67, CV_8UC3, 4);
  const cv::Mat before = src.clone();
  const cv::Mat expected = Mosaic(src);
  EXPECT_TRUE(SameBytes(src, before));

  cv::Mat inPlace = src.clone();
  const uchar* oldData = inPlace.data;
  fx::MakeMosaic(inPlace, inPlace, kCell);
  EXPECT_TRUE(SameBytes(inPlace, expected));
  EXPECT_NE(inPlace.data, oldData);
}

TEST(MakeMosaic, EmptyOrNoCellGivesEmpty) {
  cv::Mat out(3, 3, CV_8UC3);
  fx::MakeMosaic(cv::Mat(), out, kCell);
  EXPECT_TRUE(out.empty());
  out.create(3, 3, CV_8UC3);
  fx::MakeMosaic(Noise(5, 5, CV_8UC3, 1), out, 0);
  EXPECT_TRUE(out.empty());
}

TEST(MosaicBrushRect, CutAtEdgesEmptyOutside) {
  struct Case {
    int x, y;
    cv::Rect expected;
  };
  // A 100 x 60 image (cols x rows), half-width 20.
  const Case cases[] = {
      {50, 30, {30, 10, 40, 40}},   // inside: 40 x 40
      {0, 30, {0, 10, 20, 40}},     // left edge: 20 wide
      {50, 0, {30, 0, 40, 20}},     // top edge
      {0, 0, {0, 0, 20, 20}},       // corner
      {100, 30, {80, 10, 20, 40}},  // x == cols: the last 20 columns
      {50, 60, {30, 40, 40, 20}},   // y == rows: the last 20 rows
      {100, 60, {80, 40, 20, 20}},
      {99, 59, {79, 39, 21, 21}},
      {-1, 30, {}},
      {50, -1, {}},
      {101, 30, {}},
      {50, 61, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fx::MosaicBrushRect(c.x, c.y, 100, 60, 20), c.expected) << c.x << "," << c.y;
}

cv::Mat Covered(cv::Size size, const std::vector<cv::Rect>& squares) {
  cv::Mat covered(size, CV_8UC1, cv::Scalar(0));
  for (const cv::Rect& r : squares) covered(r).setTo(255);
  return covered;
}

// A drag's events far apart: the squares between them, with the one at the
// first event, cover every pixel the brush passed over, as far as the line
// from event to event goes, and nothing farther; neighbours overlap, so no
// stripe between them is left.
TEST(MosaicBrushPath, CoversTheWholeLineBetweenTwoEvents) {
  const int e = 20;
  const cv::Size size(200, 120);
  const std::pair<cv::Point, cv::Point> drags[] = {
      {{10, 60}, {190, 60}},    // across
      {{30, 20}, {170, 100}},   // slanting
      {{190, 110}, {5, 3}},     // back up to the left
      {{100, 0}, {110, 120}},   // steep, edge to edge
      {{60, 50}, {61, 50}},     // one pixel
      {{0, 0}, {200, 120}},     // corner to corner, both on the edge
  };
  for (const auto& [from, to] : drags) {
    const std::vector<cv::Rect> path = fx::MosaicBrushPath(from, to, size.width, size.height, e);
    ASSERT_FALSE(path.empty()) << from << " to " << to;
    EXPECT_NE(path.front(), fx::MosaicBrushRect(from.x, from.y, size.width, size.height, e)) << "painted already";
    EXPECT_EQ(path.back(), fx::MosaicBrushRect(to.x, to.y, size.width, size.height, e));
    for (std::size_t i = 1; i < path.size(); ++i)
      EXPECT_FALSE((path[i - 1] & path[i]).empty()) << from << " to " << to << ": a gap after square " << i;

    std::vector<cv::Rect> stroke = path;
    stroke.push_back(fx::MosaicBrushRect(from.x, from.y, size.width, size.height, e));
    const cv::Mat covered = Covered(size, stroke);
    const cv::Mat sure = fxtest::NearPath(size, {from, to}, e - 1);
    const cv::Mat reach = fxtest::NearPath(size, {from, to}, e + 1);
    EXPECT_EQ(cv::countNonZero(sure & ~covered), 0) << from << " to " << to << ": pixels left out";
    EXPECT_EQ(cv::countNonZero(covered & ~reach), 0) << from << " to " << to << ": pixels off the path";
  }
  // No move, no square.
  EXPECT_TRUE(fx::MosaicBrushPath({50, 50}, {50, 50}, size.width, size.height, e).empty());
}

// A drag that leaves the image, or crosses it from outside, is painted up to
// the edge; the points outside paint nothing, as a single event there.
TEST(MosaicBrushPath, StopsAtTheImageEdge) {
  const int e = 20;
  const cv::Size size(200, 120);
  const std::vector<cv::Rect> out = fx::MosaicBrushPath({150, 60}, {300, 60}, size.width, size.height, e);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), cv::Rect(180, 40, 20, 40));  // the square at x == cols, the last inside
  const cv::Mat covered = Covered(size, out);
  EXPECT_EQ(cv::countNonZero(covered(cv::Rect(131, 40, 69, 40)) == 0), 0);

  const std::vector<cv::Rect> across = fx::MosaicBrushPath({-80, 60}, {280, 60}, size.width, size.height, e);
  EXPECT_EQ(cv::countNonZero(Covered(size, across)(cv::Rect(0, 40, 200, 40)) == 0), 0);
  for (const cv::Rect& r : across) EXPECT_EQ(r & cv::Rect(0, 0, size.width, size.height), r);

  EXPECT_TRUE(fx::MosaicBrushPath({-80, 60}, {-10, 200}, size.width, size.height, e).empty());
  // A picture smaller than the brush: every square is the whole of it, once.
  EXPECT_EQ(fx::MosaicBrushPath({2, 2}, {8, 8}, 10, 10, e), std::vector<cv::Rect>{cv::Rect(0, 0, 10, 10)});
}

TEST(PaintMosaic, CopiesExactlyTheRectangle) {
  const cv::Mat tiles = Noise(60, 100, CV_8UC3, 21);
  struct Case {
    cv::Rect r;
    cv::Rect painted;
  };
  const Case cases[] = {
      {{30, 10, 40, 40}, {30, 10, 40, 40}},
      {{0, 0, 20, 20}, {0, 0, 20, 20}},
      {{80, 40, 20, 20}, {80, 40, 20, 20}},
      {{}, {}},
      {{90, 50, 40, 40}, {90, 50, 10, 10}},  // only the part inside is painted
      {{-10, -10, 5, 5}, {}},
  };
  for (const Case& c : cases) {
    cv::Mat canvas(60, 100, CV_8UC3, cv::Scalar::all(0));
    const uchar* data = canvas.data;
    fx::PaintMosaic(canvas, tiles, c.r);
    ASSERT_EQ(canvas.data, data) << c.r;  // painted in place
    cv::Mat expected(60, 100, CV_8UC3, cv::Scalar::all(0));
    if (!c.painted.empty()) tiles(c.painted).copyTo(expected(c.painted));
    EXPECT_TRUE(SameBytes(canvas, expected)) << c.r;
  }
}

}  // namespace
