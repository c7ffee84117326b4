// A photo stored turned is read upright, whichever way its file says how to
// show it, and whether or not its metadata is asked for too.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "imageio/image_io.h"
#include "tests/support/oriented_photos.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OrientedPhoto;

class ReadUpright : public ::testing::TestWithParam<OrientedPhoto> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlena-orientation-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

TEST_P(ReadUpright, AsTheFileSays) {
  const OrientedPhoto& photo = GetParam();
  const std::string path = dir_ + "/" + photo.file;
  const cv::Mat stored = testing_support::WriteOrientedPhoto(path, photo);
  const cv::Mat upright = testing_support::Shown(stored, photo.shown);
  std::string error;
  PhotoMetadata metadata;
  const cv::Mat withMetadata = ReadPhoto(path, &error, &metadata);
  ASSERT_EQ(withMetadata.size(), upright.size()) << error;
  EXPECT_EQ(cv::norm(withMetadata, upright, cv::NORM_INF), 0);
  EXPECT_TRUE(metadata.Problem().empty()) << metadata.Problem();
  const cv::Mat alone = ReadPhoto(path, &error);
  ASSERT_EQ(alone.size(), upright.size()) << error;
  EXPECT_EQ(cv::norm(alone, upright, cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(, ReadUpright, ::testing::ValuesIn(testing_support::OrientedPhotos()),
                         [](const auto& info) { return std::string(info.param.what); });

// The landmark search goes by the stored pixels; libtiff turns a TIFF by its
// tag whatever it is asked.
TEST(ReadAsStored, WhenOrientationIsIgnored) {
  char pattern[] = "/tmp/orlena-orientation-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  for (const OrientedPhoto& photo : testing_support::OrientedPhotos()) {
    if (std::string(photo.what) == "TiffExif6") continue;
    const std::string path = dir + "/" + photo.file;
    const cv::Mat stored = testing_support::WriteOrientedPhoto(path, photo);
    std::vector<uchar> bytes;
    std::string error;
    ASSERT_TRUE(ReadPhotoFile(path, &bytes, &error)) << error;
    const cv::Mat read = DecodePhoto(bytes, &error, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_EQ(read.size(), stored.size()) << photo.what;
    EXPECT_EQ(cv::norm(read, stored, cv::NORM_INF), 0) << photo.what;
  }
  fs::remove_all(dir);
}

}  // namespace
