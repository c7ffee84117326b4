// Our bilateral filter against the library's, byte for byte, through each of
// its codes: the kernel timed fastest here, the AVX2 and the AVX-512 kernel
// each forced (the choice between them must never change a byte), and the
// library fallback.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect_test_images.h"
#include "effects/bilateral_filter.h"

namespace {

using fxtest::FirstDifference;

struct Parameters {
  const char* name;
  int d;
  double sigma;
};
// What skin smoothing and Cartoon ask for.
const Parameters kEffectParameters[] = {{"smoothing", 15, 37.5}, {"cartoon", 9, 150.0}};

const struct {
  fx::BilateralCode code;
  const char* name;
} kCodes[] = {{fx::BilateralCode::kFastest, ""},
               {fx::BilateralCode::kAvx2, " (AVX2 kernel)"},
               {fx::BilateralCode::kAvx512, " (AVX-512 kernel)"},
               {fx::BilateralCode::kLibrary, " (library code)"}};

// Restores the code choice when a test ends, however it ends.
class BilateralFilterTest : public ::testing::Test {
 protected:
  void TearDown() override { fx::UseBilateralCode(fx::BilateralCode::kFastest); }

  // Empty when our filter gives the library's bytes in every code.
  static std::string Compare(const cv::Mat& src, const Parameters& p, int border = cv::BORDER_DEFAULT) {
    cv::Mat expected;
    cv::bilateralFilter(src, expected, p.d, p.sigma, p.sigma, border);
    for (const auto& c : kCodes) {
      fx::UseBilateralCode(c.code);
      cv::Mat ours;
      fx::BilateralFilter(src, ours, p.d, p.sigma, p.sigma, border);
      const std::string difference = FirstDifference(ours, expected);
      if (!difference.empty()) return std::string(p.name) + c.name + " " + difference;
    }
    return "";
  }
};

TEST_F(BilateralFilterTest, OurKernelRunsWhereTheLibraryRunsItsAvx2Code) {
  if (!cv::checkHardwareSupport(CV_CPU_AVX2) || !cv::checkHardwareSupport(CV_CPU_FMA3))
    GTEST_SKIP() << "this processor has no AVX2 and FMA: the library's code runs everywhere";
  EXPECT_TRUE(fx::OurBilateralKernelRuns());
  fx::UseBilateralCode(fx::BilateralCode::kLibrary);
  EXPECT_FALSE(fx::OurBilateralKernelRuns());
}

// Uniform noise puts every colour distance in play, the denormal and zero
// weights of distant colours among them. Widths sit on both sides of every
// boundary the kernel has: its 8-, 16- and 24-pixel blocks, the library's
// 32-pixel vectors after which another summation order begins, the
// kernel's 256-column tiles and the 512-column strips its planes are made
// in; heights around its bands (as thick as 128 rows, as thin as four
// radii); strips and images smaller than the filter.
TEST_F(BilateralFilterTest, MatchesTheLibraryOnNoiseOfEveryShape) {
  std::vector<cv::Size> shapes = {{1, 1}, {1, 40}, {40, 1}, {2, 3}, {3, 3}, {5, 4}, {9, 14}, {14, 9}, {17, 2}};
  for (int width : {7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 49, 63, 64, 65, 95, 96, 97, 127, 128, 129, 255,
                    256, 257, 271, 272, 273, 289, 290, 511, 512, 513, 527, 1023, 1024, 1025, 1040, 2049})
    shapes.emplace_back(width, 11);
  for (int height : {27, 28, 29, 47, 48, 49, 99, 100, 101, 127, 128, 129, 160, 161, 203, 257}) shapes.emplace_back(37, height);
  uint64_t seed = 1;
  for (const cv::Size& size : shapes) {
    const cv::Mat noise = fxtest::RandomImage(size.height, size.width, CV_8UC3, seed++);
    for (const Parameters& p : kEffectParameters)
      EXPECT_EQ(Compare(noise, p), "") << size.width << "x" << size.height;
  }
}

TEST_F(BilateralFilterTest, MatchesTheLibraryWithEveryBorder) {
  const struct {
    const char* name;
    int border;
  } borders[] = {{"reflect-101", cv::BORDER_REFLECT_101}, {"reflect", cv::BORDER_REFLECT},
                 {"replicate", cv::BORDER_REPLICATE},     {"constant", cv::BORDER_CONSTANT},
                 {"wrap", cv::BORDER_WRAP}};
  const cv::Mat noise = fxtest::RandomImage(29, 70, CV_8UC3, 41);
  const cv::Mat strip = fxtest::RandomImage(3, 45, CV_8UC3, 42);
  for (const auto& b : borders)
    for (const Parameters& p : kEffectParameters) {
      EXPECT_EQ(Compare(noise, p, b.border), "") << b.name;
      EXPECT_EQ(Compare(strip, p, b.border), "") << b.name << ", 3 rows";
    }
}

// Photos at their own size and at the size of a maximised window's picture
// area, a region of a photo (whose border the library takes from the pixels
// around it), and large noise. A float summed in another order changes a
// byte about once in 10^5 samples, so these large images are where such a
// fault shows; 1535 columns keep 31 past the library's last full vector of
// 32, where it sums neighbours in groups of four.
TEST_F(BilateralFilterTest, MatchesTheLibraryOnPhotos) {
  for (const char* name : {"astronaut.png", "baboon.jpg", "mona.png"}) {
    const cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + "/" + name, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << name;
    cv::Mat large;
    cv::resize(photo, large, cv::Size(1535, 806), 0, 0, cv::INTER_LINEAR);
    const cv::Mat region = photo(cv::Rect(33, 21, 301, 157));
    for (const Parameters& p : kEffectParameters) {
      EXPECT_EQ(Compare(photo, p), "") << name;
      EXPECT_EQ(Compare(large, p), "") << name << " at 1535x806";
      EXPECT_EQ(Compare(region, p), "") << name << ", a region";
    }
  }
  const cv::Mat noise = fxtest::RandomImage(806, 1209, CV_8UC3, 77);
  for (const Parameters& p : kEffectParameters) EXPECT_EQ(Compare(noise, p), "") << "noise 1209x806";
}

// Other parameters than the effects' take the library's defaults the same
// way: no diameter (the radius then comes from the space sigma), sigmas of
// zero, unequal sigmas, a radius of one.
TEST_F(BilateralFilterTest, MatchesTheLibraryWithOtherParameters) {
  const cv::Mat noise = fxtest::RandomImage(40, 75, CV_8UC3, 5);
  const struct {
    int d;
    double sigmaColor, sigmaSpace;
  } cases[] = {{0, 30.0, 3.0}, {5, 0.0, 0.0}, {7, 10.0, 80.0}, {3, 200.0, 1.0}, {1, 50.0, 50.0}, {21, 25.0, 8.0}};
  for (const auto& c : cases) {
    cv::Mat expected, ours;
    cv::bilateralFilter(noise, expected, c.d, c.sigmaColor, c.sigmaSpace);
    fx::BilateralFilter(noise, ours, c.d, c.sigmaColor, c.sigmaSpace);
    EXPECT_EQ(FirstDifference(ours, expected), "") << "d " << c.d << " sigmas " << c.sigmaColor << ", " << c.sigmaSpace;
  }
}

// One channel and float images are the library's alone.
TEST_F(BilateralFilterTest, OtherImageTypesGoToTheLibrary) {
  const cv::Mat grey = fxtest::RandomImage(30, 41, CV_8UC1, 9);
  cv::Mat floats;
  fxtest::RandomImage(30, 41, CV_8UC3, 10).convertTo(floats, CV_32FC3);
  for (const cv::Mat* image : {&grey, static_cast<const cv::Mat*>(&floats)}) {
    cv::Mat expected, ours;
    cv::bilateralFilter(*image, expected, 15, 37.5, 37.5);
    fx::BilateralFilter(*image, ours, 15, 37.5, 37.5);
    ASSERT_EQ(ours.type(), image->type());
    EXPECT_EQ(cv::norm(ours, expected, cv::NORM_INF), 0.0) << "type " << image->type();
  }
}

}  // namespace
