// Our Canny edges against cv::Canny(picture, edges, low, high, 3, false),
// byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect_test_images.h"
#include "effects/canny.h"

namespace {

using fxtest::FirstDifference;

std::string Compare(const cv::Mat& picture, double low, double high) {
  cv::Mat ours, library;
  fx::CannyEdges(picture, low, high, ours);
  cv::Canny(picture, library, low, high, 3, false);
  return FirstDifference(ours, library);
}

cv::Mat Photo(const char* name) {
  cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA "/") + name, cv::IMREAD_COLOR);
  EXPECT_FALSE(photo.empty()) << name;
  return photo;
}

TEST(Canny, PhotosAndTheirMedians) {
  for (const char* name : {"astronaut.png", "baboon.jpg", "mona.png"}) {
    const cv::Mat photo = Photo(name);
    cv::Mat median;
    cv::medianBlur(photo, median, 7);
    EXPECT_EQ(Compare(photo, 20, 150), "") << name;
    EXPECT_EQ(Compare(median, 20, 150), "") << name << " median";
  }
}

TEST(Canny, ARegionIsAnImageOfItsOwn) {
  const cv::Mat photo = Photo("astronaut.png");
  for (const cv::Rect r : {cv::Rect(31, 17, 301, 203), cv::Rect(0, 0, 100, 1), cv::Rect(200, 300, 1, 90),
                           cv::Rect(1, 1, photo.cols - 2, photo.rows - 2)})
    EXPECT_EQ(Compare(photo(r), 20, 150), "") << r;
}

TEST(Canny, NoiseOfManyShapes) {
  std::vector<cv::Size> sizes = fxtest::OddShapes();
  for (cv::Size s :
       {cv::Size(8, 8), cv::Size(9, 65), cv::Size(203, 157), cv::Size(640, 481), cv::Size(97, 1200),
        cv::Size(4500, 70), cv::Size(9000, 41)})  // wide: windows of fewer rows, derived a few rows at a time
    sizes.push_back(s);
  for (const cv::Size& size : sizes) {
    const cv::Mat noise = fxtest::RandomImage(size.height, size.width, CV_8UC3, size.area());
    // Noise's magnitudes are large: higher thresholds make weak and strong
    // pixels of it as 20 and 150 do on photos.
    for (double low : {20.0, 300.0}) EXPECT_EQ(Compare(noise, low, low + 400), "") << size << " low " << low;
  }
}

TEST(Canny, FlatImagesAndASingleDot) {
  for (cv::Size size : {cv::Size(1, 1), cv::Size(5, 3), cv::Size(300, 200)}) {
    const cv::Mat flat = fxtest::Uniform(size.height, size.width, {40, 90, 200});
    EXPECT_EQ(Compare(flat, 0, 0), "") << size;
    EXPECT_EQ(Compare(flat, -1, -1), "") << size;  // every pixel is above a negative threshold
    cv::Mat dot = flat.clone();
    dot.at<cv::Vec3b>(size.height / 2, size.width / 2) = {0, 255, 0};
    EXPECT_EQ(Compare(dot, 20, 150), "") << size << " dot";
  }
}

// Ramps have the same magnitude everywhere: every neighbour ties, so each
// direction's > and >= decide which pixels remain, and thresholds at the
// magnitude itself decide whether any does. A ramp of slope k has L1
// magnitude 8k across it; the diagonal one 16k (x and y both 8k).
TEST(Canny, RampsWithThresholdsAtTheirMagnitude) {
  struct Ramp {
    const char* name;
    int kx, ky;
  };
  const Ramp ramps[] = {{"across", 3, 0}, {"down", 0, 3}, {"diagonal", 2, 2}, {"anti-diagonal", 2, -2},
                        {"steep", 1, 3}, {"shallow", 3, 1}};
  for (const Ramp& r : ramps) {
    cv::Mat ramp(40, 50, CV_8UC3);
    for (int y = 0; y < ramp.rows; ++y)
      for (int x = 0; x < ramp.cols; ++x)
        ramp.at<cv::Vec3b>(y, x) = cv::Vec3b::all(cv::saturate_cast<uchar>(100 + r.kx * x + r.ky * y));
    const int m = 4 * (std::abs(r.kx) + std::abs(r.ky)) * 2;
    for (double low : {m - 1.0, m - 0.5, double(m), m + 1.0})
      for (double high : {low, m - 1.0, double(m), m + 0.5})
        EXPECT_EQ(Compare(ramp, low, high), "") << r.name << " low " << low << " high " << high;
  }
}

// Around the flips of > and >=, the floors and the swap of the thresholds,
// on a photo whose magnitudes cover the range.
TEST(Canny, ThresholdsAroundTheComparisons) {
  const cv::Mat photo = Photo("baboon.jpg")(cv::Rect(0, 0, 200, 150));
  const struct { double low, high; } cases[] = {
      {20, 150},  {150, 20},   {19.999, 20}, {20, 20},     {20.5, 20.99}, {0, 0},      {-3, 0},
      {0, 1},     {1, 1},      {99.5, 100},  {100, 101},   {0, 2040},     {2039, 2040}, {2040, 2040},
      {2040, 1e6}, {-1e6, 1e6}, {300, 900},
  };
  for (const auto& c : cases) EXPECT_EQ(Compare(photo, c.low, c.high), "") << c.low << ", " << c.high;
}

// Edges that cross the stretches of rows the threads classify, and the
// windows within them, traced across the whole map.
TEST(Canny, AnyNumberOfThreads) {
  cv::Mat tall;
  cv::resize(Photo("astronaut.png"), tall, cv::Size(257, 1031), 0, 0, cv::INTER_CUBIC);
  for (int threads : {1, 2, 3, 7}) {
    fxtest::WorkerThreads use(threads);
    EXPECT_EQ(Compare(tall, 20, 150), "") << threads << " threads";
    EXPECT_EQ(Compare(tall, 5, 40), "") << threads << " threads, low thresholds";
  }
}

// The rows may come from anywhere: here, each window is made on request.
TEST(Canny, PictureRowsAskedForAWindowAtATime) {
  const cv::Mat photo = Photo("mona.png");
  std::vector<int> asked(photo.rows, 0);
  cv::Mat ours, library;
  {
    fxtest::WorkerThreads use(1);  // counts from one thread
    fx::CannyEdges(
        photo.size(),
        [&](int begin, int end, cv::Mat& rows) {
          for (int y = begin; y < end; ++y) ++asked[y];
          photo.rowRange(begin, end).copyTo(rows);
        },
        20, 150, ours);
  }
  cv::Canny(photo, library, 20, 150, 3, false);
  EXPECT_EQ(FirstDifference(ours, library), "");
  for (int y = 0; y < photo.rows; ++y) ASSERT_EQ(asked[y], 1) << "row " << y;
}

}  // namespace
