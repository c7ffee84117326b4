// The picture view draws a photo's numbers converted from its profile to
// sRGB, while what it was given (and what is saved) stays as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "imageio/colour_profile.h"
#include "imageio/image_io.h"
#include "platform/image_view.h"

TEST(ImageViewColour, WideGamutPhotoIsDrawnInSrgbAndSrgbAsItIs) {
  std::string error;
  PhotoMetadata adobe, srgb;
  const cv::Mat photo = ReadPhoto(ORLENA_TEST_DATA "/adobe-rgb.jpg", &error, &adobe);
  ASSERT_FALSE(photo.empty()) << error;
  ASSERT_FALSE(ReadPhoto(ORLENA_TEST_DATA "/srgb-profile.png", &error, &srgb).empty()) << error;
  ASSERT_FALSE(srgb.IccProfile().empty());

  ImageView view("colour-test");
  view.Create(photo.cols, photo.rows);
  view.SetColourProfile(adobe.IccProfile());
  view.Show(photo);
  EXPECT_EQ(view.Shown().data, photo.data);
  const cv::Mat expected = imageio::SrgbForScreen(adobe.IccProfile()).Converted(photo);
  EXPECT_EQ(cv::norm(view.OnScreen(), expected, cv::NORM_INF), 0);
  EXPECT_GT(cv::norm(view.OnScreen(), photo, cv::NORM_INF), 10) << "drawn unconverted";

  // The next photo, in sRGB, is drawn as it is.
  for (const std::vector<uchar>& profile : {srgb.IccProfile(), std::vector<uchar>()}) {
    view.SetColourProfile(profile);
    view.Show(photo);
    EXPECT_EQ(view.OnScreen().data, photo.data);
  }
}
