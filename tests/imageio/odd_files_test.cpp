// Valid files that other programs read and OpenCV's codecs refuse or misread:
// BMPs with 16-bit bit fields, TIFFs of 2-, 4-, 12-bit and floating-point
// samples, animated WebPs (their first frame). What still cannot be read is
// named for what it is, not called damaged.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "imageio/image_io.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string kData = ORLENA_TEST_DATA;

std::vector<uchar> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class OddFiles : public testing_support::ScratchFolder {
 protected:
  cv::Mat Read(const std::vector<uchar>& bytes, const char* name, cv::Mat* samples = nullptr,
               std::string* error = nullptr, std::string* note = nullptr) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string why;
    const cv::Mat colour = ReadPhoto(path, error ? error : &why, nullptr, samples, note);
    return colour;
  }
};

std::set<int> Levels(const cv::Mat& grey) {
  std::set<int> levels;
  for (int y = 0; y < grey.rows; ++y)
    for (int x = 0; x < grey.cols; ++x) levels.insert(grey.at<uchar>(y, x));
  return levels;
}

// Where `reference` would land with `bits` (blue, green, red) of each.
cv::Mat Quantised(const cv::Mat& reference, const int (&bits)[3]) {
  cv::Mat out = reference.clone();
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x)
      for (int c = 0; c < 3; ++c) {
        const double top = (1 << bits[c]) - 1;
        uchar& v = out.at<cv::Vec3b>(y, x)[c];
        v = static_cast<uchar>(std::lround(std::lround(v * top / 255.0) * 255.0 / top));
      }
  return out;
}

}  // namespace

// bmpsuite's picture in 5-6-5 (which OpenCV reads), 4-4-4 with alpha and
// 2-3-1 (which it refuses), against its own rendering of the picture: the
// same picture, each field widened to 8 bits. The 4-4-4 one's rows above
// the lettering are the rendering brought to 4 bits (rounded either way);
// the 2-3-1 one is
// dithered, so its 8 x 8 blocks match on average.
TEST_F(OddFiles, BmpsWith16BitBitFieldsShowTheirPicture) {
  const cv::Mat reference = cv::imread(kData + "/bitfields-565.png");
  ASSERT_FALSE(reference.empty());
  const auto blockDifference = [&](const cv::Mat& colour) {
    cv::Mat ours, theirs;
    cv::resize(colour, ours, {}, 0.125, 0.125, cv::INTER_AREA);
    cv::resize(reference, theirs, {}, 0.125, 0.125, cv::INTER_AREA);
    cv::absdiff(ours, theirs, ours);
    return cv::mean(ours);
  };
  const cv::Mat b565 = Read(FileBytes(kData + "/bitfields-565.bmp"), "565.bmp");
  const cv::Mat b4444 = Read(FileBytes(kData + "/bitfields-4444.bmp"), "4444.bmp");
  const cv::Mat b231 = Read(FileBytes(kData + "/bitfields-231.bmp"), "231.bmp");
  for (const cv::Mat* colour : {&b565, &b4444, &b231}) ASSERT_EQ(colour->size(), reference.size());

  const cv::Scalar d565 = blockDifference(b565);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d565[c], 4) << "5-6-5, channel " << c;
  const cv::Rect aboveLetters(0, 0, reference.cols, 10);
  const int fours[] = {4, 4, 4};
  const cv::Mat quantised = Quantised(reference, fours)(aboveLetters);
  EXPECT_LE(cv::norm(b4444(aboveLetters), quantised, cv::NORM_INF), 17) << "one 4-bit step at most";
  EXPECT_LT(cv::norm(b4444(aboveLetters), quantised, cv::NORM_L1) / quantised.total() / 3, 2);
  const cv::Scalar d231 = blockDifference(b231);
  EXPECT_LT(d231[1], 8) << "3 bits of green";
  EXPECT_LT(d231[2], 8) << "2 bits of red";
  cv::Mat blue;
  cv::extractChannel(b231, blue, 0);
  EXPECT_EQ(Levels(blue), (std::set<int>{0, 255})) << "1 bit of blue";
}

// Hopper in 2 and 4 bits of grey: every level of the depth, spread over
// 0 to 255; the 12-bit picture at 16 bits, each sample a 12-bit value
// widened.
TEST_F(OddFiles, TiffsOf2And4And12BitSamplesAreWidened) {
  cv::Mat two, four, twelve;
  ASSERT_FALSE(Read(FileBytes(kData + "/grey-2bit.tif"), "2.tif", &two).empty());
  ASSERT_FALSE(Read(FileBytes(kData + "/grey-4bit.tif"), "4.tif", &four).empty());
  ASSERT_EQ(two.type(), CV_8UC1);
  ASSERT_EQ(four.type(), CV_8UC1);
  EXPECT_EQ(Levels(two), (std::set<int>{0, 85, 170, 255}));
  const std::set<int> fourLevels = Levels(four);
  EXPECT_GT(fourLevels.size(), 8u);
  for (int level : fourLevels) EXPECT_EQ(level % 17, 0) << level;
  cv::Mat difference;
  cv::absdiff(two, four, difference);
  EXPECT_LT(cv::mean(difference)[0], 43) << "the same picture, more coarsely";

  const cv::Mat colour = Read(FileBytes(kData + "/grey-12bit.tif"), "12.tif", &twelve);
  ASSERT_FALSE(colour.empty());
  ASSERT_EQ(twelve.type(), CV_16UC1);
  EXPECT_EQ(twelve.size(), cv::Size(100, 100));
  double low, high;
  cv::minMaxLoc(twelve, &low, &high);
  EXPECT_GT(high, 0);
  for (int y = 0; y < twelve.rows; ++y)
    for (int x = 0; x < twelve.cols; ++x) {
      const int v = twelve.at<ushort>(y, x), twelveBits = (v * 4095 + 32767) / 65535;
      ASSERT_EQ(v, (twelveBits * 65535 + 2047) / 4095) << "at " << x << ", " << y;
    }
}

// A floating-point TIFF keeps its samples (OpenCV writes colour ones as
// LogLuv, grey ones as plain floats); its colour is them in 0 to 1, where
// OpenCV's colour reading gives other numbers.
TEST_F(OddFiles, FloatingPointTiffsKeepTheirSamples) {
  for (const int type : {CV_32FC3, CV_32FC1}) {
    cv::Mat photo(20, 30, type);
    cv::randu(photo, 0.0, 1.0);
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".tif", photo, bytes));
    const cv::Mat stored = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    cv::Mat samples;
    const cv::Mat colour = Read(bytes, "float.tif", &samples);
    ASSERT_EQ(colour.type(), CV_8UC3);
    ASSERT_EQ(samples.type(), type);
    EXPECT_EQ(cv::norm(samples, stored, cv::NORM_INF), 0);
    if (type == CV_32FC1) {
      EXPECT_EQ(cv::norm(samples, photo, cv::NORM_INF), 0) << "plain floats, kept exactly";
    }
    cv::Mat expected;
    stored.convertTo(expected, CV_8U, 255);
    if (type == CV_32FC1) cv::cvtColor(expected, expected, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(cv::norm(colour, expected, cv::NORM_INF), 0);
  }
}

TEST_F(OddFiles, AnAnimatedWebpGivesItsFirstFrameAndSaysSo) {
  cv::Mat first(30, 40, CV_8UC3), second(30, 40, CV_8UC3), third(30, 40, CV_8UC3);
  cv::randu(first, 0, 256);
  second.setTo(cv::Scalar(0, 255, 0));
  third.setTo(cv::Scalar(255, 0, 0));
  cv::Mat samples;
  std::string error, note;
  const cv::Mat colour =
      Read(testing_support::AnimatedWebp({first, second, third}), "anim.webp", &samples, &error, &note);
  ASSERT_FALSE(colour.empty()) << error;
  EXPECT_EQ(cv::norm(colour, first, cv::NORM_INF), 0);
  EXPECT_TRUE(samples.empty()) << "opaque frames: the colour is all";
  EXPECT_EQ(note, "an animated WebP: its first frame is kept, its other 2 are not");
}

// Valid files of kinds that cannot be read are named, and never called
// damaged: a TIFF of 4-bit CMYK, a JPEG of 12-bit samples.
TEST_F(OddFiles, WhatCannotBeReadIsNamedForWhatItIs) {
  std::string error;
  EXPECT_TRUE(Read(testing_support::CmykTiffOf4Bits(), "cmyk.tif", nullptr, &error).empty());
  EXPECT_EQ(error, "the file is a CMYK TIFF image of 4-bit whole-number samples, 4 to a pixel, which cannot be read");

  const std::vector<uchar> jpeg = testing_support::JpegOf12BitSamples();
  EXPECT_TRUE(Read(jpeg, "twelve.jpg", nullptr, &error).empty());
  EXPECT_EQ(error, "the file is a JPEG photo of 12-bit samples, which cannot be read");
}
