// The turns, the mirror and the crop: exact against OpenCV's own, and their
// point mappings agreeing with where the pixels went.
#include "effects/geometry.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fx::GeometryEdit;

// Every pixel different, so a pixel in the wrong place cannot pass.
cv::Mat Numbered(cv::Size size, int type) {
  cv::Mat m(size, type);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(65535));
  return m;
}

// Size and type are compared first because cv::norm throws when they differ. NORM_INF is the
// largest difference over all channels, so zero means that not one sample differs.
bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct EditCase {
  const char* name;
  GeometryEdit edit;
  // OpenCV's rotate codes start at 0, so the marker for no turn has to be negative, and the test
  // below asks for >= 0.
  int rotateCode;  // -1 for the mirror or a crop
};

// The crop must fit every size the tests use. Its right edge, 3 + 5 = 8, just touches the side of
// the 8 x 11 picture, and its bottom, 2 + 4 = 6, stays within the 13 x 7 one.
const EditCase kEdits[] = {
    {"RotateLeft", GeometryEdit::RotateLeft(), cv::ROTATE_90_COUNTERCLOCKWISE},
    {"RotateRight", GeometryEdit::RotateRight(), cv::ROTATE_90_CLOCKWISE},
    {"Flip", GeometryEdit::Flip(), -1},
    {"Crop", GeometryEdit::Crop({3, 2, 5, 4}), -1},
};

class EveryEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(EveryEdit, MatchesOpenCvByteForByteOnEveryKindOfPicture) {
  const EditCase& c = GetParam();
  // Pixels of 3, 1, 4 and 6 bytes, so an edit that assumes one pixel size fails on another.
  for (int type : {CV_8UC3, CV_8UC1, CV_8UC4, CV_16UC3}) {
    // Wide, tall and square: swapped sides would go unnoticed on the square alone.
    for (cv::Size size : {cv::Size(13, 7), cv::Size(8, 11), cv::Size(9, 9)}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " type " + std::to_string(type));
      const cv::Mat photo = Numbered(size, type);
      const cv::Mat before = photo.clone();
      cv::Mat expected;
      if (c.rotateCode >= 0)
        cv::rotate(photo, expected, c.rotateCode);
      else if (c.edit.kind == GeometryEdit::Kind::Flip)
        cv::flip(photo, expected, 1);
      else
        expected = photo(c.edit.crop);
      const cv::Mat result = fx::Apply(c.edit, photo);
      EXPECT_TRUE(SameBytes(result, expected));
      EXPECT_EQ(result.size(), fx::SizeAfter(c.edit, size));
      EXPECT_TRUE(SameBytes(photo, before)) << "the photo itself was changed";
      // A crop could be returned as a view into the photo with all the right bytes. Only its data
      // pointer, lying inside the photo's buffer, would give that away.
      EXPECT_FALSE(result.data >= photo.datastart && result.data < photo.dataend) << "the result shares the photo";
    }
  }
}

// Each pixel's centre maps onto the centre of the pixel it moved to, and
// back: what was drawn on the photo before the edit stays on its place.
TEST_P(EveryEdit, PointsFollowThePixelsAndComeBack) {
  const EditCase& c = GetParam();
  const cv::Size size(13, 7);
  const cv::Mat photo = Numbered(size, CV_16UC1);
  const cv::Mat result = fx::Apply(c.edit, photo);
  for (int r = 0; r < size.height; ++r) {
    for (int col = 0; col < size.width; ++col) {
      // Centres, not corners: in a mirror of 13 columns, 0.5 goes to 12.5, whose floor is column
      // 12, while the corner 0 would go to 13, past the last column.
      const cv::Point2f centre(col + 0.5f, r + 0.5f);
      const cv::Point2f after = fx::PointAfter(c.edit, size, centre);
      // Exact equality is fair here, as halves this small have exact float values.
      EXPECT_EQ(fx::PointBefore(c.edit, size, after), centre);
      const cv::Point moved(cvFloor(after.x), cvFloor(after.y));
      // Rect::contains leaves out the right and bottom edges. With the crop at x = 3 and 5 wide,
      // column 8 lands at 5.5, so moved.x is 5 and outside the result.
      if (!cv::Rect(cv::Point(), result.size()).contains(moved)) {
        EXPECT_EQ(c.edit.kind, GeometryEdit::Kind::Crop);  // only a crop leaves pixels out
        EXPECT_FALSE(c.edit.crop.contains({col, r}));
        // Reading the result at this point would go outside its pixels.
        continue;
      }
      ASSERT_EQ(result.at<ushort>(moved), photo.at<ushort>(r, col)) << "pixel " << col << "," << r;
    }
  }
}

// A rectangle carries exactly the pixels it covered, turned as the photo was.
TEST_P(EveryEdit, RectanglesCarryTheirPixels) {
  const EditCase& c = GetParam();
  const cv::Size size(13, 7);
  const cv::Mat photo = Numbered(size, CV_8UC3);
  const bool crop = c.edit.kind == GeometryEdit::Kind::Crop;
  // The larger part lies off centre, with margins of 4 left, 3 right, 2 above and 1 below, so a
  // mix-up of opposite sides shows. Mirrored, its x becomes 13 - 4 - 6 = 3.
  const cv::Rect part = crop ? cv::Rect(4, 3, 3, 2) : cv::Rect(4, 2, 6, 4);  // a crop's inside its rectangle
  const cv::Rect after = fx::RectAfter(c.edit, size, part);
  EXPECT_EQ(fx::RectBefore(c.edit, size, after), part);
  // Turning or mirroring the part alone must give what the whole edited photo holds at the mapped
  // rectangle. A crop moves pixels without rearranging them, so there the part itself is expected.
  const cv::Mat expected = crop ? photo(part) : fx::Apply(c.edit, photo(part).clone());
  EXPECT_TRUE(SameBytes(fx::Apply(c.edit, photo)(after), expected));
}

// GoogleTest takes these names as test name suffixes, so they must be unique and free of spaces
// and hyphens.
INSTANTIATE_TEST_SUITE_P(, EveryEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(Geometry, FourTurnsOrTwoMirrorsGiveThePhotoBack) {
  const cv::Mat photo = Numbered({11, 6}, CV_8UC3);
  // This shares the photo's pixels until the first turn replaces it, which relies on Apply
  // returning a new image.
  cv::Mat turned = photo;
  for (int i = 0; i < 4; ++i) turned = fx::Apply(GeometryEdit::RotateRight(), turned);
  EXPECT_TRUE(SameBytes(turned, photo));
  EXPECT_TRUE(SameBytes(fx::Apply(GeometryEdit::Flip(), fx::Apply(GeometryEdit::Flip(), photo)), photo));
  EXPECT_TRUE(SameBytes(fx::Apply(GeometryEdit::RotateLeft(), fx::Apply(GeometryEdit::RotateRight(), photo)), photo));
}

TEST(Geometry, ACropOutsideThePhotoIsRefusedNamingItsSize) {
  const cv::Mat photo = Numbered({40, 30}, CV_8UC3);
  // In turn: one column too wide (30 + 11 = 41), a negative start, no width, and one row too low
  // (25 + 6 = 31).
  for (const cv::Rect& r : {cv::Rect(30, 0, 11, 5), cv::Rect(-1, 0, 5, 5), cv::Rect(0, 0, 0, 5),
                            cv::Rect(0, 25, 10, 6)}) {
    EXPECT_FALSE(fx::Fits(GeometryEdit::Crop(r), photo.size()));
    try {
      fx::Apply(GeometryEdit::Crop(r), photo);
      ADD_FAILURE() << "cropped to " << r;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("40 x 30"), std::string::npos) << e.what();
    }
  }
  // The whole photo is still a valid crop, as edges may touch its sides.
  EXPECT_TRUE(fx::Fits(GeometryEdit::Crop({0, 0, 40, 30}), photo.size()));
}

TEST(Geometry, ACropAtAnotherScaleCoversTheSamePart) {
  struct Case {
    cv::Rect rect;
    cv::Size photo, picture;
    cv::Rect expected;
  } cases[] = {
      {{1000, 500, 2000, 1500}, {4000, 3000}, {4000, 3000}, {1000, 500, 2000, 1500}},  // scale 1: itself
      {{1000, 500, 2000, 1500}, {4000, 3000}, {1000, 750}, {250, 125, 500, 375}},      // on whole pixels there
      {{1001, 501, 1998, 1498}, {4000, 3000}, {1000, 750}, {250, 125, 500, 375}},      // grown to cover it
      {{3999, 2999, 1, 1}, {4000, 3000}, {400, 300}, {399, 299, 1, 1}},                // never empty
  };
  // In the third case the scale is 1/4: left 250.25 goes down to 250 and right 2999 / 4 = 749.75
  // up to 750, giving a width of 500.
  for (const Case& c : cases) EXPECT_EQ(fx::CropAtScale(c.rect, c.photo, c.picture), c.expected) << c.rect;
}

TEST(Geometry, TheLongestSideIsSetAndTheOtherFollows) {
  struct Case {
    cv::Size photo;
    int longSide;
    cv::Size expected;
  } cases[] = {
      {{4000, 3000}, 1080, {1080, 810}}, {{3000, 4000}, 1080, {810, 1080}}, {{4000, 3000}, 4096, {4096, 3072}},
      {{1920, 1080}, 1280, {1280, 720}}, {{5000, 3}, 100, {100, 1}},        {{500, 500}, 500, {500, 500}},
  };
  // The short side keeps the proportion, 3000 x 1080 / 4000 = 810, but does not drop below one
  // pixel: 3 x 100 / 5000 = 0.06 becomes 1.
  for (const Case& c : cases) EXPECT_EQ(fx::SizeForLongSide(c.photo, c.longSide), c.expected) << c.photo;
  EXPECT_THROW(fx::SizeForLongSide({10, 10}, 0), std::invalid_argument);
}

TEST(Geometry, ReducingAveragesEachNewPixelsArea) {
  // A fine checkerboard that point sampling would turn black or white.
  cv::Mat board(400, 300, CV_8UC3);
  for (int r = 0; r < board.rows; ++r)
    for (int c = 0; c < board.cols; ++c) board.at<cv::Vec3b>(r, c) = cv::Vec3b::all((r + c) % 2 ? 200 : 0);
  // Each new pixel covers 4 x 4 old ones, eight at 200 and eight at 0, hence the mean of 100.
  // Steps of 4 would meet the same parity each time and give one flat extreme.
  const cv::Mat small = fx::ResizedToLongSide(board, 100);
  ASSERT_EQ(small.size(), cv::Size(75, 100));
  cv::Mat area;
  cv::resize(board, area, small.size(), 0, 0, cv::INTER_AREA);
  EXPECT_TRUE(SameBytes(small, area));
  EXPECT_NEAR(cv::mean(small)[0], 100, 1);
  EXPECT_EQ(fx::ResizedToLongSide(board, 200).size(), cv::Size(150, 200));  // 2 x 2 cells: grey too
  EXPECT_NEAR(cv::mean(fx::ResizedToLongSide(board, 200))[0], 100, 1);
  EXPECT_EQ(fx::ResizedToLongSide(board, 800).size(), cv::Size(600, 800));
  // Asking for the long side it already has must leave the pixels as they are.
  EXPECT_TRUE(SameBytes(fx::ResizedToLongSide(board, 400), board));
}

}  // namespace
