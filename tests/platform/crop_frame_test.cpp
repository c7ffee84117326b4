// The crop frame in the photo's pixels: its ratios, and what a drag or a key
// does to it, always inside the photo.
#include "platform/crop_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 4:3 photo, so "Original" fills it whole, narrower shapes are bound by its height of 3000 and
// wider ones by its width of 4000.
const cv::Size kPhoto(4000, 3000);

// An unknown name fails the test without stopping it; index 0 is then returned so that the caller
// still has a valid ratio.
int RatioNamed(const std::string& name) {
  for (size_t i = 0; i < CropRatios().size(); ++i)
    if (name == CropRatios()[i].name) return static_cast<int>(i);
  ADD_FAILURE() << "no ratio " << name;
  return 0;
}

TEST(CropFrame, EachRatioIsTheLargestFrameOfItsShapeAboutTheSameMiddle) {
  const struct {
    const char* ratio;
    // Sides are rounded to whole pixels: 3:2 at 4000 wide is 2666.67 high, so 2667, and the 333
    // rows left over put the top at 166.
    cv::Rect expected;
  } cases[] = {
      {"Free", {0, 0, 4000, 3000}},     {"Original", {0, 0, 4000, 3000}},    {"Square", {500, 0, 3000, 3000}},
      {"4:5", {800, 0, 2400, 3000}},    {"3:2", {0, 166, 4000, 2667}},       {"16:9", {0, 375, 4000, 2250}},
      {"5:4", {125, 0, 3750, 3000}},    {"2:3", {1000, 0, 2000, 3000}},      {"9:16", {1156, 0, 1688, 3000}},
      {"Original, turned", {875, 0, 2250, 3000}},
  };
  // Fatal on a mismatch, because the loop below indexes the ratios by the table's length.
  ASSERT_EQ(CropRatios().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(CropRatios()[i].name, cases[i].ratio);  // in the list's order
    // A fresh frame for each ratio: SetRatio fits inside the current frame, so a reused one would
    // shrink from case to case.
    CropFrame frame(kPhoto);
    frame.SetRatio(static_cast<int>(i));
    EXPECT_EQ(frame.Rect(), cases[i].expected) << cases[i].ratio;
    EXPECT_EQ(frame.RatioIndex(), static_cast<int>(i));
  }
  // From a frame already moved, the ratio fits inside it.
  CropFrame frame(kPhoto);
  frame.SetRect({1000, 1000, 1000, 500});
  frame.SetRatio(RatioNamed("Square"));
  EXPECT_EQ(frame.Rect(), cv::Rect(1250, 1000, 500, 500));
}

TEST(CropFrame, MovingAndResizingStopAtThePhotosEdges) {
  CropFrame frame(kPhoto);
  frame.SetRect({100, 100, 1000, 1000});
  // Each axis stops by itself: x would be -400 and is held at 0, while y still moves by the full
  // 50.
  frame.Move(-500, 50);
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 150, 1000, 1000));
  frame.Move(99999, 99999);
  EXPECT_EQ(frame.Rect(), cv::Rect(3000, 2000, 1000, 1000));
  frame.Resize(10, 10);  // no room right or below
  EXPECT_EQ(frame.Rect(), cv::Rect(3000, 2000, 1000, 1000));
  frame.Resize(-99999, -400);  // never below a pixel
  EXPECT_EQ(frame.Rect(), cv::Rect(3000, 2000, 1, 600));
  // A rectangle given is cut to the photo.
  frame.SetRect({3500, -100, 1000, 600});
  // The right side is cut from 4500 to 4000 and the top from -100 to 0, leaving 500 by 500.
  EXPECT_EQ(frame.Rect(), cv::Rect(3500, 0, 500, 500));
  // A rectangle wholly outside leaves nothing to cut, and the frame becomes the whole photo.
  frame.SetRect({5000, 5000, 10, 10});
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 0, 4000, 3000));
}

TEST(CropFrame, AKeptRatioFollowsTheSideThatChanged) {
  CropFrame frame(kPhoto);
  // Already 16:9, so setting the ratio next leaves it unchanged.
  frame.SetRect({0, 0, 1600, 900});
  frame.SetRatio(RatioNamed("16:9"));
  ASSERT_EQ(frame.Rect(), cv::Rect(0, 0, 1600, 900));
  // The width leads: 1760 * 9 / 16 gives 990. With only the height changed, below, 900 * 16 / 9
  // gives 1600.
  frame.Resize(160, 0);
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 0, 1760, 990));
  frame.Resize(0, -90);
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 0, 1600, 900));
  frame.Resize(99999, 0);  // as wide as the photo lets it
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 0, 4000, 2250));
}

TEST(CropFrame, DraggingAHandleKeepsTheOppositeSide) {
  const cv::Rect start(1000, 1000, 1000, 500);
  const struct {
    const char* name;
    CropGrip grip;
    // In photo pixels, fractions allowed. An edge grip reads just the coordinate across its edge,
    // so the other one is 0 in those cases.
    cv::Point2d to;
    bool square;
    // A corner dragged past its opposite flips the frame about that fixed corner: top right taken
    // to (800, 1700) about (1000, 1500) spans 800 to 1000 and 1500 to 1700.
    cv::Rect expected;
  } cases[] = {
      {"bottom right", CropGrip::BottomRight, {2500, 1800}, false, {1000, 1000, 1500, 800}},
      {"top left", CropGrip::TopLeft, {500.4, 200.6}, false, {500, 201, 1500, 1299}},
      {"top right past the left edge", CropGrip::TopRight, {800, 1700}, false, {800, 1500, 200, 200}},
      {"bottom left", CropGrip::BottomLeft, {1500, 2000}, false, {1500, 1000, 500, 1000}},
      {"right edge", CropGrip::Right, {1200, 0}, false, {1000, 1000, 200, 500}},
      {"left edge past the right", CropGrip::Left, {2300, 0}, false, {2000, 1000, 300, 500}},
      {"top edge", CropGrip::Top, {0, 400}, false, {1000, 400, 1000, 1100}},
      {"bottom edge beyond the photo", CropGrip::Bottom, {0, 9000}, false, {1000, 1000, 1000, 2000}},
      {"corner, square: the longer way leads", CropGrip::BottomRight, {1400, 2000}, true, {1000, 1000, 1000, 1000}},
      {"corner, square, out of room", CropGrip::BottomRight, {9000, 9000}, true, {1000, 1000, 2000, 2000}},
      {"edge, square: about the middle", CropGrip::Right, {2000, 0}, true, {1000, 750, 1000, 1000}},
      {"edge, square, against the top", CropGrip::Top, {0, 0}, true, {500, 0, 1500, 1500}},
  };
  for (const auto& c : cases) {
    CropFrame frame(kPhoto);
    // The square cases start from a square of the start's height at its place.
    frame.SetRect(c.square ? cv::Rect(1000, 1000, 500, 500) : start);
    if (c.square) frame.SetRatio(RatioNamed("Square"));
    frame.Drag(c.grip, c.to);
    EXPECT_EQ(frame.Rect(), c.expected) << c.name;
    // Cutting the frame to the photo must change nothing, which holds only when it lies wholly
    // inside.
    EXPECT_TRUE((cv::Rect(cv::Point(), kPhoto) & frame.Rect()) == frame.Rect()) << c.name;
  }
}

TEST(CropFrame, DrawingMakesANewFrameEitherWay) {
  CropFrame frame(kPhoto);
  frame.Draw({3000, 500}, {3500, 1200});
  EXPECT_EQ(frame.Rect(), cv::Rect(3000, 500, 500, 700));
  // The end point may lie left of and above the start; the smaller coordinates become the corner.
  frame.Draw({3000, 500}, {2000, 100});
  EXPECT_EQ(frame.Rect(), cv::Rect(2000, 100, 1000, 400));
  frame.Draw({-50, -50}, {-10, 100});  // from outside the photo: from its edge
  // Both x values are held at 0, which would leave no width, so it is kept at one pixel; y runs
  // from 0 to 100.
  EXPECT_EQ(frame.Rect(), cv::Rect(0, 0, 1, 100));
  frame.Draw({100, 100}, {100, 100});  // a click: a pixel, not nothing
  EXPECT_EQ(frame.Rect(), cv::Rect(100, 100, 1, 1));
  EXPECT_EQ(frame.SizeText(), "1 x 1 pixels");
}

}  // namespace
