// HEIC and AVIF photos, made with heif-enc from a JPEG or PNG, open with
// the pixels libheif's own heif-convert shows: 8 and 10 bits, alpha, grey,
// turned by the file's irot box, odd sizes. Their metadata is read through
// libheif.
#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/heif_format.h"
#include "imageio/image_io.h"
#include "tests/support/heif_fixtures.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

cv::Mat Mona() { return cv::imread(ORLENA_TEST_DATA "/mona.png", cv::IMREAD_COLOR); }

class HeifFiles : public testing_support::ScratchFolder {};

struct ReadCase {
  const char* what;
  const char* file;
  // Writes the HEIF at `path`, with whatever it starts from in `dir`.
  std::function<void(const std::string& dir, const std::string& path)> make;
  cv::Size shown;  // as heif-convert shows it, and so as "Open" must
};

void FromPng(const cv::Mat& pixels, const std::string& dir, const std::string& path,
             const std::string& options = "") {
  const std::string png = dir + "/source.png";
  ASSERT_TRUE(cv::imwrite(png, pixels));
  testing_support::HeifEnc(png, path, options);
}

cv::Mat WithAlpha(const cv::Mat& bgr) {
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  for (int y = 0; y < bgra.rows; ++y)
    for (int x = 0; x < bgra.cols; ++x) bgra.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(x * 255 / bgra.cols);
  return bgra;
}

cv::Mat Grey(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

cv::Mat Deep(const cv::Mat& bgr) {
  cv::Mat deep;
  bgr.convertTo(deep, CV_16UC3, 257.0);
  return deep;
}

cv::Mat Sideways(const cv::Mat& upright) {
  cv::Mat sideways;
  cv::rotate(upright, sideways, cv::ROTATE_90_COUNTERCLOCKWISE);
  return sideways;
}

const ReadCase kReadCases[] = {
    {"Heic", "photo.heic", [](auto& d, auto& p) { FromPng(Mona(), d, p); }, {500, 756}},
    {"Avif", "photo.avif", [](auto& d, auto& p) { FromPng(Mona(), d, p); }, {500, 756}},
    // heif-enc makes 10 bits of a 16-bit PNG. (Debian 12's AV1 encoder
    // aborts on 10 bits, so there is no such AVIF to read.)
    {"TenBitHeic", "deep.heic", [](auto& d, auto& p) { FromPng(Deep(Mona()), d, p, "-b 10"); }, {500, 756}},
    {"HeicWithAlpha", "alpha.heic", [](auto& d, auto& p) { FromPng(WithAlpha(Mona()), d, p); }, {500, 756}},
    {"AvifWithAlpha", "alpha.avif", [](auto& d, auto& p) { FromPng(WithAlpha(Mona()), d, p); }, {500, 756}},
    {"GreyHeic", "grey.heic", [](auto& d, auto& p) { FromPng(Grey(Mona()), d, p); }, {500, 756}},
    {"GreyAvif", "grey.avif", [](auto& d, auto& p) { FromPng(Grey(Mona()), d, p); }, {500, 756}},
    {"OddSize", "odd.heic", [](auto& d, auto& p) { FromPng(Mona()(cv::Rect(101, 203, 31, 17)), d, p); }, {31, 17}},
    // Stored on its side, with an irot box that turns it upright.
    {"TurnedByIrot", "turned.heic",
     [](auto&, auto& p) { testing_support::WriteTurnedHeif(p, Sideways(Mona()), 6); }, {500, 756}},
    // Stored on its side with EXIF orientation 6 and no irot box: a HEIF's
    // EXIF orientation says what the boxes did, it does not turn again.
    {"ExifOrientationNotAppliedAgain", "sideways.heic", [](auto& d, auto& p) {
       const std::string jpeg = d + "/sideways.jpg";
       testing_support::WritePhotoWithMetadata(jpeg, Sideways(Mona()), 6, {});
       testing_support::HeifEnc(jpeg, p);
     }, {756, 500}},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class HeifReading : public HeifFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(HeifReading, ShowsWhatHeifConvertShows) {
  const ReadCase& c = GetParam();
  const std::string path = Path(c.file);
  c.make(dir_, path);
  std::string error;
  const cv::Mat ours = ReadPhoto(path, &error);
  ASSERT_FALSE(ours.empty()) << error;
  EXPECT_EQ(ours.type(), CV_8UC3);
  EXPECT_EQ(ours.size(), c.shown);
  const cv::Mat theirs = testing_support::AsHeifConvertShows(path);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0);
  // The face swap ignores EXIF orientation; a HEIF's own turn stays.
  std::vector<uchar> bytes;
  ASSERT_TRUE(ReadPhotoFile(path, &bytes, &error));
  EXPECT_EQ(DecodePhoto(bytes, &error, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION).size(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(, HeifReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Misnamed: a HEIC called .jpg and an AVIF called .png open all the same.
TEST_F(HeifFiles, AreToldByTheirBrandsNotTheirNames) {
  FromPng(Mona()(cv::Rect(0, 0, 64, 48)), dir_, Path("photo.heic"));
  FromPng(Mona()(cv::Rect(0, 0, 64, 48)), dir_, Path("photo.avif"));
  ASSERT_EQ(std::rename(Path("photo.heic").c_str(), Path("heic.jpg").c_str()), 0);
  ASSERT_EQ(std::rename(Path("photo.avif").c_str(), Path("avif.png").c_str()), 0);
  std::vector<uchar> bytes;
  std::string error;
  for (const char* file : {"heic.jpg", "avif.png"}) {
    EXPECT_EQ(ReadPhoto(Path(file), &error).size(), cv::Size(64, 48)) << file << ": " << error;
    ASSERT_TRUE(ReadPhotoFile(Path(file), &bytes, &error)) << error;
    EXPECT_TRUE(imageio::LooksLikeHeif(bytes)) << file;
    // An MP4 video's file-type box is no photo.
    std::copy_n("isom\0\0\0\0isomiso2", 16, bytes.begin() + 8);
    EXPECT_FALSE(imageio::LooksLikeHeif(bytes)) << file;
    EXPECT_TRUE(DecodePhoto(bytes, &error).empty());
    EXPECT_NE(error.find("not a photo"), std::string::npos) << error;
  }
  for (const char* extension : {".heic", ".HEIF", ".Avif", ".hif"}) EXPECT_TRUE(imageio::IsHeifExtension(extension));
  for (const char* extension : {".jpg", ".heics", ".png", ""}) EXPECT_FALSE(imageio::IsHeifExtension(extension));
}

// The metadata heif-enc copied from a JPEG comes back through libheif:
// EXIF, XMP and the colour profile (the JPEG's IPTC and comment have no
// place in a HEIF).
TEST_F(HeifFiles, MetadataIsReadThroughLibheif) {
  const std::vector<unsigned char> profile = testing_support::MonaIccProfile();
  const std::string jpeg = Path("photo.jpg");
  testing_support::WritePhotoWithMetadata(jpeg, Mona(), 1, profile);
  testing_support::HeifEnc(jpeg, Path("photo.heic"));
  PhotoMetadata metadata;
  std::string error;
  ASSERT_FALSE(ReadPhoto(Path("photo.heic"), &error, &metadata).empty()) << error;
  EXPECT_FALSE(metadata.Empty()) << metadata.Problem();
  imageio::MetadataBlocks blocks;
  EXPECT_EQ(metadata.BlocksFor(Mona(), &blocks), "");
  EXPECT_TRUE(blocks.iccProfile == profile);
  const std::string exif(blocks.exif.begin(), blocks.exif.end()), xmp(blocks.xmp.begin(), blocks.xmp.end());
  EXPECT_EQ(exif.rfind("II*", 0), 0u);
  EXPECT_NE(exif.find("Corvid"), std::string::npos);
  EXPECT_NE(xmp.find("Lyon"), std::string::npos);
}

}  // namespace
