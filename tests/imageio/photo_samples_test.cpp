// Photos come back at their own depth, channels and transparency: read with
// their samples, written back with nothing changed, they are the same
// samples, byte for byte, and OpenCV's own decoder agrees with ours.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imageio/checkerboard.h"
#include "imageio/image_io.h"
#include "imageio/photo_samples.h"
#include "tests/support/scratch_folder.h"

namespace {

std::vector<uchar> Encoded(const std::string& extension, const cv::Mat& image, std::vector<int> params = {}) {
  std::vector<uchar> bytes;
  EXPECT_TRUE(cv::imencode(extension, image, bytes, params));
  return bytes;
}

std::vector<uchar> DataFile(const std::string& name) {
  std::ifstream in(std::string(ORLENA_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

cv::Mat Noise(int type) {
  cv::Mat image(24, 36, type);
  cv::randu(image, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return image;
}

// An alpha plane with every level, fully transparent and fully opaque among them.
cv::Mat Rgba() {
  cv::Mat image = Noise(CV_8UC4);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) image.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>((y * image.cols + x) % 256);
  return image;
}

bool SameSamples(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct SamplesCase {
  const char* what;
  const char* extension;
  std::function<std::vector<uchar>()> file;
  int type;  // of the samples; -1: the colour picture is all there is
  // OpenCV gives these samples too with cv::IMREAD_UNCHANGED (not for grey
  // with a tRNS chunk, whose transparency it drops).
  bool opencvAgrees = true;
  bool lossy = false;  // written again, the samples change; their kind does not
};

void PrintTo(const SamplesCase& c, std::ostream* os) { *os << c.what; }

const SamplesCase kCases[] = {
    {"RgbaPng", ".png", [] { return Encoded(".png", Rgba()); }, CV_8UC4},
    {"InterlacedRgbaPng", ".png", [] { return DataFile("rgba-interlaced.png"); }, CV_8UC4},
    {"PalettePngWithTrns", ".png", [] { return DataFile("palette-trns.png"); }, CV_8UC4},
    {"GreyPngWithTrns", ".png", [] { return DataFile("grey-trns.png"); }, CV_8UC2, false},
    {"Grey16PngWithTrns", ".png", [] { return DataFile("grey16-trns.png"); }, CV_16UC2, false},
    {"Colour16Png", ".png", [] { return Encoded(".png", Noise(CV_16UC3)); }, CV_16UC3},
    {"Rgba16Png", ".png", [] { return Encoded(".png", Noise(CV_16UC4)); }, CV_16UC4},
    {"GreyPng", ".png", [] { return Encoded(".png", Noise(CV_8UC1)); }, CV_8UC1},
    {"Grey16Png", ".png", [] { return Encoded(".png", Noise(CV_16UC1)); }, CV_16UC1},
    {"ColourPng", ".png", [] { return Encoded(".png", Noise(CV_8UC3)); }, -1},
    {"GreyJpeg", ".jpg", [] { return Encoded(".jpg", Noise(CV_8UC1)); }, CV_8UC1, true, true},
    {"ColourJpeg", ".jpg", [] { return Encoded(".jpg", Noise(CV_8UC3)); }, -1},
    {"LosslessWebpWithAlpha", ".webp", [] { return Encoded(".webp", Rgba(), {cv::IMWRITE_WEBP_QUALITY, 101}); },
     CV_8UC4},
    {"LossyWebp", ".webp", [] { return Encoded(".webp", Noise(CV_8UC3)); }, -1},
    {"RgbaTiff", ".tif", [] { return Encoded(".tif", Rgba()); }, CV_8UC4},
    {"Colour16Tiff", ".tif", [] { return Encoded(".tif", Noise(CV_16UC3)); }, CV_16UC3},
    {"GreyTiff", ".tif", [] { return Encoded(".tif", Noise(CV_8UC1)); }, CV_8UC1},
    // OpenCV reads these wrong: planes as if they were one, colour still
    // multiplied by its alpha (pinned below).
    {"Rgba16TiffInPlanes", ".tif", [] { return DataFile("rgba16-planes.tif"); }, CV_16UC4, false},
    {"Rgba16TiffInPlanesAndTiles", ".tif", [] { return DataFile("rgba16-planes-tiled.tif"); }, CV_16UC4, false},
    {"PremultipliedRgba16Tiff", ".tif", [] { return DataFile("rgba16-premultiplied.tif"); }, CV_16UC4, false},
    {"Rgb16TiffInPlanes", ".tif", [] { return DataFile("rgb16-planes.tif"); }, CV_16UC3, false},
};

class PhotoSamples : public testing_support::ScratchFolder, public ::testing::WithParamInterface<SamplesCase> {};

}  // namespace

TEST_P(PhotoSamples, ComeBackByteForByteWithNothingApplied) {
  const SamplesCase& c = GetParam();
  const std::vector<uchar> bytes = c.file();
  const std::string in = Path(std::string("in") + c.extension), out = Path(std::string("out") + c.extension);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  std::string error;
  cv::Mat samples;
  const cv::Mat colour = ReadPhoto(in, &error, nullptr, &samples);
  ASSERT_FALSE(colour.empty()) << error;
  EXPECT_EQ(colour.type(), CV_8UC3) << "the effects work on 8-bit colour";
  if (c.type < 0) {
    EXPECT_TRUE(samples.empty()) << "nothing beyond the colour picture to keep";
    return;
  }
  ASSERT_EQ(samples.type(), c.type);
  ASSERT_EQ(samples.size(), colour.size());
  if (c.opencvAgrees) {
    EXPECT_TRUE(SameSamples(samples, cv::imdecode(bytes, cv::IMREAD_UNCHANGED)));
  }

  ASSERT_TRUE(WriteImageAtomically(out, imageio::SamplesToWrite(samples, colour, colour), &error)) << error;
  cv::Mat again;
  ASSERT_FALSE(ReadPhoto(out, &error, nullptr, &again).empty()) << error;
  if (c.lossy) {
    EXPECT_EQ(again.type(), samples.type());
    return;
  }
  EXPECT_TRUE(SameSamples(again, samples));
  if (c.opencvAgrees) {
    EXPECT_TRUE(SameSamples(cv::imread(out, cv::IMREAD_UNCHANGED), cv::imread(in, cv::IMREAD_UNCHANGED)))
        << "another reader sees the same file too";
  }
}

INSTANTIATE_TEST_SUITE_P(, PhotoSamples, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// One picture stored three ways: in strips of separate planes, in tiles of
// them, and pixel after pixel, each with its colour multiplied by its alpha.
// All three read as the same straight colour beside the alpha as stored;
// the same colour as stored, in planes without alpha, reads as it is.
TEST(PhotoSamplesOfTiff, AlphaInPlanesAndPremultipliedReadAlike) {
  std::string error;
  cv::Mat planes, tiles, chunky;
  ASSERT_FALSE(ReadPhoto(ORLENA_TEST_DATA "/rgba16-planes.tif", &error, nullptr, &planes).empty()) << error;
  ASSERT_FALSE(ReadPhoto(ORLENA_TEST_DATA "/rgba16-planes-tiled.tif", &error, nullptr, &tiles).empty()) << error;
  ASSERT_FALSE(ReadPhoto(ORLENA_TEST_DATA "/rgba16-premultiplied.tif", &error, nullptr, &chunky).empty()) << error;
  ASSERT_EQ(planes.type(), CV_16UC4);
  EXPECT_TRUE(SameSamples(planes, tiles));
  EXPECT_TRUE(SameSamples(planes, chunky));
  // Stored as 152, 77, 41 with alpha 193; as ImageMagick and libtiff's
  // RGBA reader give it, blue first.
  EXPECT_EQ(planes.at<cv::Vec4w>(0, 1), cv::Vec4w(13922, 26146, 51613, 193));
  EXPECT_EQ(planes.at<cv::Vec4w>(0, 0), cv::Vec4w(0, 0, 0, 0)) << "nothing to divide by";
  // The colour as stored, in planes without alpha.
  cv::Mat colour;
  ASSERT_FALSE(ReadPhoto(ORLENA_TEST_DATA "/rgb16-planes.tif", &error, nullptr, &colour).empty()) << error;
  ASSERT_EQ(colour.type(), CV_16UC3);
  EXPECT_EQ(colour.at<cv::Vec3w>(0, 1), cv::Vec3w(41, 77, 152));
}

// After an edit, 16 bits stay where the edit can be carried onto them: a
// pixel it left alone keeps its samples exactly, a changed one moves by the
// change; the alpha stays as it was.
TEST(SamplesToWrite, CarriesAnEditOnto16BitSamplesAndKeepsTheAlpha) {
  cv::Mat samples(2, 2, CV_16UC4, cv::Scalar(1000, 30000, 25800, 12345));
  samples.at<cv::Vec4w>(1, 1) = cv::Vec4w(1282, 200, 1282, 0);
  cv::Mat colour(2, 2, CV_8UC3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const cv::Vec4w s = samples.at<cv::Vec4w>(y, x);
      colour.at<cv::Vec3b>(y, x) = cv::Vec3b(s[0] >> 8, s[1] >> 8, s[2] >> 8);
    }
  cv::Mat rendered = colour.clone();
  rendered.at<cv::Vec3b>(0, 1) += cv::Vec3b(1, 0, 0);
  rendered.at<cv::Vec3b>(0, 1)[2] = 255;  // 25800 + 155 * 257 is beyond 65535: saturated
  rendered.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 0);  // 1282 - 5 * 257 is below 0

  const cv::Mat out = imageio::SamplesToWrite(samples, colour, rendered);
  ASSERT_EQ(out.type(), CV_16UC4);
  EXPECT_EQ(out.at<cv::Vec4w>(0, 0), samples.at<cv::Vec4w>(0, 0)) << "left alone";
  EXPECT_EQ(out.at<cv::Vec4w>(1, 0), samples.at<cv::Vec4w>(1, 0)) << "left alone";
  EXPECT_EQ(out.at<cv::Vec4w>(0, 1), cv::Vec4w(1000 + 257, 30000, 65535, 12345));
  EXPECT_EQ(out.at<cv::Vec4w>(1, 1), cv::Vec4w(0, 200, 0, 0));
}

// Grey stays grey under an edit that leaves it grey; "Sketch"'s grey result
// of a colour photo with alpha keeps the alpha; the picture alone where the
// samples are not of its size (a camera picture has none).
TEST(SamplesToWrite, KeepsGreyAndAlphaBesideTheEditsColour) {
  const cv::Mat grey(3, 4, CV_8UC1, cv::Scalar(90));
  cv::Mat colour;
  cv::merge(std::vector<cv::Mat>{grey, grey, grey}, colour);
  const cv::Mat darker = colour * 0.5;
  const cv::Mat out = imageio::SamplesToWrite(grey, colour, darker);
  ASSERT_EQ(out.type(), CV_8UC1);
  EXPECT_EQ(out.at<uchar>(0, 0), 45);
  cv::Mat tinted = darker.clone();
  tinted.at<cv::Vec3b>(0, 0)[2] = 200;
  EXPECT_EQ(imageio::SamplesToWrite(grey, colour, tinted).type(), CV_8UC3) << "a colour edit gives colour";

  const cv::Mat rgba(3, 4, CV_8UC4, cv::Scalar(10, 20, 30, 77));
  const cv::Mat sketch(3, 4, CV_8UC1, cv::Scalar(200));
  const cv::Mat sketched = imageio::SamplesToWrite(rgba, cv::Mat(3, 4, CV_8UC3, cv::Scalar(10, 20, 30)), sketch);
  ASSERT_EQ(sketched.type(), CV_8UC2);
  EXPECT_EQ(sketched.at<cv::Vec2b>(2, 3), cv::Vec2b(200, 77));

  const cv::Mat other(5, 5, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(imageio::SamplesToWrite(rgba, colour, other).data, other.data);
}

// Each format gets what it holds: a JPEG no alpha and no 16 bits, with
// transparent pixels over white rather than the colour they hide.
TEST(FitToFormat, GivesEachFormatADepthAndChannelsItHolds) {
  const struct {
    const char* extension;
    int given, fitted;
  } kFits[] = {
      {".png", CV_16UC4, CV_16UC4}, {".png", CV_8UC2, CV_8UC2},    {".png", CV_32FC3, CV_16UC3},
      {".tif", CV_16UC2, CV_16UC4}, {".tif", CV_32FC3, CV_32FC3},  {".webp", CV_16UC4, CV_8UC4},
      {".webp", CV_8UC2, CV_8UC4},  {".jpg", CV_16UC1, CV_8UC1},   {".jpg", CV_8UC4, CV_8UC3},
      {".JPG", CV_16UC2, CV_8UC1},  {".bmp", CV_8UC4, CV_8UC3},    {".heic", CV_16UC3, CV_8UC3},
      {".avif", CV_8UC2, CV_8UC4},  {".ppm", CV_16UC4, CV_8UC3},   {".ppm", CV_8UC1, CV_8UC3},
      {".pgm", CV_16UC1, CV_8UC1},
  };
  for (const auto& fit : kFits) {
    const cv::Mat image(2, 2, fit.given, cv::Scalar::all(0));
    EXPECT_EQ(imageio::FitToFormat(fit.extension, image).type(), fit.fitted)
        << fit.extension << " of type " << fit.given;
  }
  cv::Mat rgba(1, 2, CV_8UC4, cv::Scalar(0, 0, 255, 0));  // red, hidden
  rgba.at<cv::Vec4b>(0, 1) = cv::Vec4b(0, 0, 255, 255);
  const cv::Mat jpeg = imageio::FitToFormat(".jpg", rgba);
  EXPECT_EQ(jpeg.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(jpeg.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 255));
}

TEST(OverCheckerboard, ShowsTheGroundWhereThePictureIsTransparent) {
  const cv::Mat picture(16, 16, CV_8UC3, cv::Scalar(0, 0, 255));
  cv::Mat alpha(16, 16, CV_8UC1, cv::Scalar(0));
  alpha.at<uchar>(15, 15) = 255;
  alpha.at<uchar>(0, 15) = 128;
  const cv::Mat shown = imageio::OverCheckerboard(picture, alpha, 8);
  EXPECT_EQ(shown.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255)) << "no hidden red";
  EXPECT_EQ(shown.at<cv::Vec3b>(0, 8), cv::Vec3b(204, 204, 204)) << "the next square";
  EXPECT_EQ(shown.at<cv::Vec3b>(8, 8), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(shown.at<cv::Vec3b>(15, 15), cv::Vec3b(0, 0, 255)) << "opaque: the picture itself";
  EXPECT_EQ(shown.at<cv::Vec3b>(0, 15), cv::Vec3b(102, 102, 230)) << "half way";
  EXPECT_EQ(imageio::OverCheckerboard(picture, cv::Mat()).data, picture.data) << "nothing transparent";
}
