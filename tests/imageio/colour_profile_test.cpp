// Colours through their profiles: a CMYK JPEG decoded through the profile it
// carries, and a wide-gamut photo converted for the screen, both against
// LittleCMS's own jpgicc; and which profiles need no conversion at all.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "imageio/colour_profile.h"
#include "imageio/image_io.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell_command.h"

namespace {

using testing_support::Quoted;
using testing_support::RunCommand;

class ColourProfile : public testing_support::ScratchFolder {
 protected:
  // `source` in sRGB as jpgicc converts it through its embedded profile,
  // at full quality.
  cv::Mat AsJpgiccConverts(const std::string& source) {
    const std::string converted = Path("jpgicc.jpg");
    RunCommand("jpgicc -q 100 " + Quoted(source) + " " + Quoted(converted) + " >/dev/null 2>&1", true);
    return cv::imread(converted, cv::IMREAD_COLOR);
  }

  std::vector<uchar> ProfileOf(const std::string& path) {
    const std::string profile = RunCommand("exiftool -b -ICC_Profile " + Quoted(path), true);
    return std::vector<uchar>(profile.begin(), profile.end());
  }
};

TEST_F(ColourProfile, CmykJpegIsDecodedThroughItsProfile) {
  const std::string source = ORLENA_TEST_DATA "/cmyk-with-profile.jpg";
  std::string error;
  const cv::Mat ours = ReadPhoto(source, &error);
  ASSERT_FALSE(ours.empty()) << error;
  const cv::Mat reference = AsJpgiccConverts(source);
  ASSERT_EQ(ours.size(), reference.size());
  EXPECT_GE(cv::PSNR(ours, reference), 30.0);
}

// A CMYK TIFF made from a photo with lcms's tificc and the CMYK profile of
// the JPEG above, against tificc's own conversion back.
TEST_F(ColourProfile, CmykTiffIsDecodedThroughItsProfile) {
  const std::vector<uchar> profile = ProfileOf(ORLENA_TEST_DATA "/cmyk-with-profile.jpg");
  ASSERT_EQ(imageio::SpaceOf(profile), imageio::ProfileSpace::Cmyk);
  {
    std::ofstream out(Path("cmyk.icc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(profile.data()), static_cast<std::streamsize>(profile.size()));
  }
  const auto run = [](const std::string& command) { RunCommand(command + " >/dev/null 2>&1", true); };
  run("convert " + Quoted(ORLENA_TEST_DATA "/baboon.jpg") + " -resize 200x -depth 8 -type TrueColor " +
      Quoted(Path("rgb.tif")));
  run("tificc -o" + Quoted(Path("cmyk.icc")) + " -e " + Quoted(Path("rgb.tif")) + " " + Quoted(Path("cmyk.tif")));
  run("tificc " + Quoted(Path("cmyk.tif")) + " " + Quoted(Path("back.tif")));
  std::string error;
  const cv::Mat ours = ReadPhoto(Path("cmyk.tif"), &error);
  ASSERT_FALSE(ours.empty()) << error;
  const cv::Mat reference = cv::imread(Path("back.tif"), cv::IMREAD_COLOR);
  ASSERT_EQ(ours.size(), reference.size());
  EXPECT_GE(cv::PSNR(ours, reference), 30.0);
}

// The photo's own numbers are what is decoded and saved; only the screen
// gets them in sRGB.
TEST_F(ColourProfile, WideGamutPhotoIsConvertedForTheScreenOnly) {
  const std::string source = ORLENA_TEST_DATA "/adobe-rgb.jpg";
  std::string error;
  PhotoMetadata metadata;
  const cv::Mat ours = ReadPhoto(source, &error, &metadata);
  ASSERT_FALSE(ours.empty()) << error;
  EXPECT_EQ(cv::norm(ours, cv::imread(source, cv::IMREAD_COLOR), cv::NORM_INF), 0);
  ASSERT_TRUE(metadata.IccProfile() == ProfileOf(source));

  const imageio::SrgbForScreen toScreen(metadata.IccProfile());
  ASSERT_TRUE(toScreen.Converts());
  const cv::Mat shown = toScreen.Converted(ours);
  const cv::Mat reference = AsJpgiccConverts(source);
  EXPECT_GE(cv::PSNR(shown, reference), 35.0);
  EXPECT_LT(cv::PSNR(ours, reference), 30.0) << "the photo's numbers are close to sRGB already: no test";

  ASSERT_TRUE(WriteImageAtomically(Path("out.jpg"), ours, &error, metadata)) << error;
  EXPECT_TRUE(ProfileOf(Path("out.jpg")) == metadata.IccProfile());
}

TEST_F(ColourProfile, NothingToConvertForSrgbOrProfilesOfOtherSpaces) {
  struct Case {
    const char* what;
    std::vector<uchar> profile;
  };
  const Case cases[] = {
      {"none", {}},
      {"sRGB", ProfileOf(ORLENA_TEST_DATA "/srgb-profile.png")},
      {"CMYK (already applied by the decoder)", ProfileOf(ORLENA_TEST_DATA "/cmyk-with-profile.jpg")},
      {"cut short", [&] {
         std::vector<uchar> cut = ProfileOf(ORLENA_TEST_DATA "/adobe-rgb.jpg");
         cut.resize(cut.size() / 2);
         return cut;
       }()},
  };
  const cv::Mat picture(8, 8, CV_8UC3, cv::Scalar(30, 140, 220));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const imageio::SrgbForScreen toScreen(c.profile);
    EXPECT_FALSE(toScreen.Converts());
    EXPECT_EQ(toScreen.Converted(picture).data, picture.data);
  }
  EXPECT_EQ(imageio::SpaceOf(ProfileOf(ORLENA_TEST_DATA "/cmyk-with-profile.jpg")), imageio::ProfileSpace::Cmyk);
  EXPECT_EQ(imageio::SpaceOf(ProfileOf(ORLENA_TEST_DATA "/adobe-rgb.jpg")), imageio::ProfileSpace::Rgb);
}

}  // namespace
