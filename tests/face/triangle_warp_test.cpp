/*
 * Tests the two steps of moving image content triangle by triangle: TriangulateHull turns points
 * into triples of point indices within a rectangle, and PasteWarpedTriangle draws one source
 * triangle at its new place in a destination. The triangulation tests ask which indices are used
 * and leave the order of the triangles open. The paste test reads from a gradient whose colours
 * tell where a pixel came from.
 */
#include "face/triangle_warp.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

bool Uses(const std::vector<std::vector<int>>& triangles, int index) {
  return std::any_of(triangles.begin(), triangles.end(), [&](const std::vector<int>& t) {
    return std::find(t.begin(), t.end(), index) != t.end();
  });
}

// Each triangle must be three different, valid indices into the point list.
void ExpectWellFormed(const std::vector<std::vector<int>>& triangles, std::size_t pointCount) {
  for (const std::vector<int>& t : triangles) {
    // Leaves this function on a wrong size, before t[0] to t[2] are read below.
    ASSERT_EQ(t.size(), 3u);
    for (int i : t) {
      EXPECT_GE(i, 0);
      EXPECT_LT(i, static_cast<int>(pointCount));
    }
    EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
  }
}

TEST(TriangulateHull, ASquareWithItsCentreGivesFourTriangles) {
  const std::vector<cv::Point2f> points = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {50, 50}};
  std::vector<std::vector<int>> triangles = {{7, 7, 7}};  // appended to, not replaced
  face::TriangulateHull(points, triangles, cv::Rect(0, 0, 100, 100));
  // The triangle put in beforehand plus four new ones.
  ASSERT_EQ(triangles.size(), 5u);
  EXPECT_EQ(triangles[0], (std::vector<int>{7, 7, 7}));
  triangles.erase(triangles.begin());
  ExpectWellFormed(triangles, points.size());
  // Index 4 is the centre. Two triangles split along a diagonal would also cover the square, but
  // would leave it out.
  for (const std::vector<int>& t : triangles) EXPECT_NE(std::find(t.begin(), t.end(), 4), t.end());
}

// A point closer than one pixel in both x and y to point 0 makes every corner
// there match two points, so all triangles at that spot are dropped.
TEST(TriangulateHull, ACornerWithinOnePixelOfTwoPointsDropsItsTriangles) {
  const struct {
    cv::Point2f neighbour;
    bool dropped;
  } cases[] = {
      {{10.5f, 10.5f}, true},
      {{10.9f, 10.0f}, true},
      {{11.0f, 10.0f}, false},  // exactly one pixel apart is not within
      {{10.0f, 11.0f}, false},
      {{10.5f, 11.5f}, false},
  };
  for (const auto& c : cases) {
    // The neighbour gets index 5. At (10.9, 10) it is 0.9 and 0 away from point 0, so both match;
    // at (10.5, 11.5) the 1.5 in y keeps them apart.
    const std::vector<cv::Point2f> points = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {50, 50},
                                             c.neighbour};
    std::vector<std::vector<int>> triangles;
    face::TriangulateHull(points, triangles, cv::Rect(0, 0, 100, 100));
    SCOPED_TRACE(::testing::Message() << "neighbour " << c.neighbour);
    ExpectWellFormed(triangles, points.size());
    EXPECT_FALSE(triangles.empty());
    // Points 0 and 5 share one fate, because a corner at either of them matches both.
    EXPECT_EQ(Uses(triangles, 0), !c.dropped);
    EXPECT_EQ(Uses(triangles, 5), !c.dropped);
    // The far corner (90, 90) keeps its triangles in every case.
    EXPECT_TRUE(Uses(triangles, 2));
  }
}

// Corners are rounded, not truncated, before the bounds test.
TEST(TriangulateHull, ACornerRoundingOntoTheFarEdgeIsOutside) {
  // 99.4 rounds to 99, the last column inside a width of 100, while 99.6 rounds to 100 and falls
  // outside. Truncation would give 99 for both.
  const struct {
    float x;
    bool kept;
  } cases[] = {{99.4f, true}, {99.6f, false}};
  for (const auto& c : cases) {
    const std::vector<cv::Point2f> points = {{10, 10}, {c.x, 10}, {c.x, 90}, {10, 90}, {50, 50}};
    std::vector<std::vector<int>> triangles;
    face::TriangulateHull(points, triangles, cv::Rect(0, 0, 100, 100));
    SCOPED_TRACE(::testing::Message() << "x " << c.x);
    EXPECT_EQ(Uses(triangles, 1), c.kept);
    EXPECT_EQ(Uses(triangles, 2), c.kept);
    EXPECT_TRUE(Uses(triangles, 0));
  }
}

// The pixel at x 3, y 5 holds (3, 5, 8). No value is negative, so the -1 fill of the destination
// cannot be mistaken for copied pixels.
cv::Mat Gradient(int rows, int cols) {
  cv::Mat image(rows, cols, CV_32FC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) image.at<cv::Vec3f>(y, x) = cv::Vec3f(x, y, x + y);
  return image;
}

TEST(PasteWarpedTriangle, InsideTakesTheWarpedSourceAndOutsideKeepsItsOwn) {
  const cv::Mat source = Gradient(60, 60);
  // A right triangle with legs of 40, so its long side lies where the local x + y is 40.
  const std::vector<cv::Point2f> from = {{5, 5}, {45, 5}, {5, 45}};
  const struct {
    cv::Point2f shift;
  } cases[] = {{{0, 0}}, {{20, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shift " << c.shift);
    std::vector<cv::Point2f> to;
    for (const cv::Point2f& p : from) to.push_back(p + c.shift);
    cv::Mat destination(80, 80, CV_32FC3, cv::Scalar(-1, -1, -1));
    face::PasteWarpedTriangle(source, destination, from, to);

    const cv::Rect box = cv::boundingRect(to);
    for (int y = 0; y < destination.rows; ++y) {
      for (int x = 0; x < destination.cols; ++x) {
        const cv::Vec3f got = destination.at<cv::Vec3f>(y, x);
        const float lx = x - to[0].x, ly = y - to[0].y;  // local to the triangle
        // Pixels near the edges are left unchecked: those less than 2 from a leg, or with a local
        // x + y above 36 and up to 42.
        if (!box.contains({x, y}) || lx + ly > 42) {
          EXPECT_EQ(got, cv::Vec3f(-1, -1, -1)) << "outside at " << x << "," << y;
        } else if (lx >= 2 && ly >= 2 && lx + ly <= 36) {
          // Undoes the shift: with (20, 10), destination pixel (30, 20) must show source pixel
          // (10, 10).
          const cv::Vec3f want = source.at<cv::Vec3f>(y - int(c.shift.y), x - int(c.shift.x));
          EXPECT_NEAR(cv::norm(got - want), 0.0, 1e-3) << "inside at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
