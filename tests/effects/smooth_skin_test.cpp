#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect_test_images.h"
#include "effects/plain/smooth_skin_plain.h"
#include "effects/smooth_skin.h"

namespace {

using fxtest::FirstDifference;

// What one sample becomes, given the bilateral filter's value b at it.
int SmoothedSample(int s, int b) {
  int h = std::clamp(b - s + 128, 0, 255);
  int d = std::clamp(s + 2 * h - 255, 0, 255);
  return static_cast<int>(std::nearbyint((s + d) / 2.0));  // ties to even
}

TEST(SmoothSkin, UniformImageIsShiftedNotBlurred) {
  // b = s everywhere: even values stay, odd ones below 255 move up by one.
  const struct { int in, out; } cases[] = {
      {0, 0}, {1, 2}, {2, 2}, {100, 100}, {101, 102}, {127, 128}, {128, 128}, {253, 254}, {254, 254}, {255, 255},
  };
  for (const auto& c : cases) {
    for (int type : {CV_8UC3, CV_8UC1}) {
      cv::Mat img(9, 12, type, cv::Scalar::all(c.in));
      fx::SmoothSkin(img);
      EXPECT_EQ(img.type(), type);
      EXPECT_EQ(cv::countNonZero(img.reshape(1) != c.out), 0) << "value " << c.in << " type " << type;
    }
  }
}

TEST(SmoothSkin, ChannelsOfAUniformColourAreShiftedIndependently) {
  cv::Mat img = fxtest::Uniform(5, 6, {0, 101, 255});
  fx::SmoothSkin(img);
  EXPECT_EQ(FirstDifference(img, fxtest::Uniform(5, 6, {0, 102, 255})), "");
}

// Every sample follows h = clamp(b - s + 128), d = clamp(s + 2h - 255),
// round-half-even((s + d) / 2): the offsets reach all channels and the
// difference b - s is not clipped before 128 is added.
TEST(SmoothSkin, EverySampleFollowsTheHighPassBlend) {
  for (int type : {CV_8UC3, CV_8UC1}) {
    cv::Mat s = fxtest::RandomImage(31, 27, type, 7 + type);
    cv::Mat b;
    cv::bilateralFilter(s, b, 15, 37.5, 37.5, cv::BORDER_DEFAULT);
    cv::Mat out = s.clone();
    fx::SmoothSkin(out);
    ASSERT_EQ(out.type(), type);
    int checked_negative = 0;
    for (int y = 0; y < s.rows; ++y) {
      for (int i = 0; i < s.cols * s.channels(); ++i) {
        int sv = s.ptr<uchar>(y)[i], bv = b.ptr<uchar>(y)[i];
        checked_negative += bv < sv;
        ASSERT_EQ(out.ptr<uchar>(y)[i], SmoothedSample(sv, bv)) << "row " << y << " sample " << i;
      }
    }
    EXPECT_GT(checked_negative, 0);
  }
}

TEST(SmoothSkin, SmoothingTwiceSmoothsTheFirstResultAgain) {
  cv::Mat photo = cv::imread(ORLENA_TEST_DATA "/baboon.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  cv::Mat once = photo.clone();
  fx::SmoothSkin(once);
  cv::Mat twice = once.clone();
  fx::SmoothSkin(twice);

  EXPECT_NE(FirstDifference(once, photo), "");
  EXPECT_NE(FirstDifference(twice, once), "");
  cv::Mat again = once.clone();
  fx::SmoothSkin(again);
  EXPECT_EQ(FirstDifference(again, twice), "");
}

TEST(SmoothSkin, ResultLandsInTheSharedBuffer) {
  cv::Mat image = fxtest::RandomImage(40, 50, CV_8UC3, 3);
  cv::Mat expected = image.clone();
  fx::SmoothSkin(expected);

  cv::Mat sharer = image;  // e.g. the brush image sharing the working image
  fx::SmoothSkin(image);
  EXPECT_EQ(image.data, sharer.data);
  EXPECT_EQ(FirstDifference(sharer, expected), "");
}

TEST(SmoothSkin, OneChannelStaysOneChannel) {
  cv::Mat grey = fxtest::RandomImage(20, 30, CV_8UC1, 11);
  const uchar* buffer = grey.data;
  fx::SmoothSkin(grey);
  EXPECT_EQ(grey.type(), CV_8UC1);
  EXPECT_EQ(grey.size(), cv::Size(30, 20));
  EXPECT_EQ(grey.data, buffer);
}

TEST(SmoothSkin, OddShapesAndEmptyImage) {
  for (const cv::Size& size : fxtest::OddShapes()) {
    for (int type : {CV_8UC3, CV_8UC1}) {
      cv::Mat img = fxtest::RandomImage(size.height, size.width, type, 5);
      fx::SmoothSkin(img);
      EXPECT_EQ(img.size(), size);
      EXPECT_EQ(img.type(), type);
    }
  }
  cv::Mat empty;
  fx::SmoothSkin(empty);
  EXPECT_TRUE(empty.empty());
}

// The fused pass against the library's matrix expressions, byte for byte:
// photos, a region smoothed in place inside its photo, and random images of
// many shapes in one and three channels.
TEST(SmoothSkin, MatchesTheLiteralExpressions) {
  auto expectSame = [](const cv::Mat& in, const std::string& what) {
    cv::Mat fast = in.clone(), plain = in.clone();
    fx::SmoothSkin(fast);
    fx::plain::SmoothSkin(plain);
    EXPECT_EQ(cv::norm(fast, plain, cv::NORM_INF), 0.0) << what;
  };
  for (const char* name : {"/astronaut.png", "/baboon.jpg"}) {
    cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + name, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    expectSame(photo, name);
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    expectSame(grey, std::string(name) + " grey");

    cv::Mat fast = photo.clone(), plain = photo.clone();
    cv::Mat fastRegion = fast(cv::Rect(31, 17, 301, 203)), plainRegion = plain(cv::Rect(31, 17, 301, 203));
    fx::SmoothSkin(fastRegion);
    fx::plain::SmoothSkin(plainRegion);
    EXPECT_EQ(FirstDifference(fast, plain), "") << name << " region";
  }
  std::vector<cv::Size> sizes = fxtest::OddShapes();
  sizes.push_back({640, 481});
  for (const cv::Size& size : sizes)
    for (int type : {CV_8UC3, CV_8UC1})
      expectSame(fxtest::RandomImage(size.height, size.width, type, 17 + size.area()),
                 std::to_string(size.width) + "x" + std::to_string(size.height));
}

// The smoothing into a new image (orlena-fx's) gives the bytes of smoothing a
// copy in place (the window's) and leaves the photo alone: photos in colour
// and grey, a region (smoothed as a copy of itself, its borders its own),
// odd shapes and an empty image.
TEST(SmoothSkin, IntoANewImageMatchesSmoothingACopy) {
  auto expectSame = [](const cv::Mat& photo, const std::string& what) {
    const cv::Mat before = photo.clone();
    cv::Mat copy = photo.clone();
    fx::SmoothSkin(copy);
    const cv::Mat smoothed = fx::SmoothedSkin(photo);
    EXPECT_EQ(FirstDifference(smoothed, copy), "") << what;
    EXPECT_EQ(FirstDifference(photo, before), "") << what << ": the photo changed";
  };
  for (const char* name : {"/astronaut.png", "/baboon.jpg"}) {
    const cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + name, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    expectSame(photo, name);
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    expectSame(grey, std::string(name) + " grey");
    expectSame(photo(cv::Rect(31, 17, 301, 203)), std::string(name) + " region");
  }
  for (const cv::Size& size : fxtest::OddShapes())
    expectSame(fxtest::RandomImage(size.height, size.width, CV_8UC3, 23 + size.area()),
               std::to_string(size.width) + "x" + std::to_string(size.height));
  EXPECT_TRUE(fx::SmoothedSkin(cv::Mat()).empty());
}

}  // namespace

// Through a weight: 255 gives the whole picture's smoothing byte for byte
// (the box's reach is filtered with it, so a box in the middle, at an edge
// or in a corner sees what the whole picture sees), 0 the photo, and
// between them the rounded mix; nothing outside the box changes.
TEST(SmoothSkinWhere, TakesTheWholePicturesSmoothingWhereTheWeightIsFull) {
  for (int type : {CV_8UC3, CV_8UC1}) {
    const cv::Mat photo = fxtest::RandomImage(60, 70, type, 23 + type);
    const cv::Mat whole = fx::SmoothedSkin(photo);
    for (const cv::Rect box : {cv::Rect(20, 15, 30, 25), cv::Rect(0, 0, 12, 9), cv::Rect(58, 40, 12, 20),
                               cv::Rect(0, 0, 70, 60), cv::Rect(5, 5, 0, 0)}) {
      SCOPED_TRACE(testing::Message() << box << " type " << type);
      cv::Mat weight(box.size(), CV_8UC1, cv::Scalar(255));
      if (box.width > 2) weight.col(0).setTo(0), weight.col(1).setTo(128);
      const cv::Mat out = fx::SmoothedSkinWhere(photo, box, weight);
      ASSERT_EQ(out.size(), photo.size());
      ASSERT_EQ(out.type(), photo.type());
      for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
          const bool inside = box.contains({x, y});
          const int w = inside ? weight.at<uchar>(y - box.y, x - box.x) : 0;
          for (int c = 0; c < photo.channels(); ++c) {
            const int p = photo.ptr<uchar>(y)[x * photo.channels() + c];
            const int s = whole.ptr<uchar>(y)[x * photo.channels() + c];
            ASSERT_EQ(out.ptr<uchar>(y)[x * photo.channels() + c], (p * (255 - w) + s * w + 127) / 255)
                << "at " << x << "," << y << " weight " << w;
          }
        }
    }
  }
}
