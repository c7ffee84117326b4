// orlena-fx converts and processes HEIC, AVIF and WebP: each output is in
// the format its extension names, at the photo's upright size, with the
// input's EXIF, XMP and colour profile adjusted as for JPEG, or none with
// --strip. heif-info, heif-convert and exiftool check the files.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/image_io.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/heif_fixtures.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/shell_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ExiftoolTags;

// What exiftool reads in the source and must read alike in the output.
const char* const kKeptTags[] = {
    "IFD0:Make",      "IFD0:Model",         "IFD0:Artist",        "IFD0:Copyright",
    "ExifIFD:DateTimeOriginal", "GPS:GPSLatitude", "GPS:GPSLatitudeRef", "GPS:GPSLongitude",
    "XMP-photoshop:City", "XMP-xmp:CreatorTool",
};

struct WriteCase {
  const char* what;
  const char* source;  // one that the fixture makes
  const char* effect;
  const char* output;
  const char* brand;   // heif-info's main brand; "" for other formats
  bool strip = false;
  // The colour profile goes along; not into a grey result (an RGB profile)
  // or a WebP (Exiv2 0.27 cannot put one in).
  bool profile = true;
};

const WriteCase kCases[] = {
    {"SidewaysJpegToHeic", "sideways.jpg", "dark", "out.heic", "heic"},
    {"SidewaysJpegToAvif", "sideways.jpg", "dark", "out.avif", "avif"},
    {"HeicToHeic", "photo.heic", "smooth", "out.heic", "heic"},
    {"HeicToAvif", "photo.heic", "lomo", "out.avif", "avif"},
    {"AvifToJpeg", "photo.avif", "nostalgic", "out.jpg", ""},
    {"HeicToWebp", "photo.heic", "dark", "out.webp", "", false, false},
    {"HeicToTiff", "photo.heic", "dark", "out.tif", ""},
    {"WebpToHeic", "photo.webp", "dark", "out.heic", "heic"},
    {"GreySketchAsHeic", "photo.heic", "sketch", "out.heic", "heic", false, false},
    {"GreySketchAsAvif", "photo.heic", "sketch", "out.avif", "avif", false, false},
    {"StripHeic", "photo.heic", "dark", "out.heic", "heic", true},
    {"StripAvif", "sideways.jpg", "dark", "out.avif", "avif", true},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class HeifOutputs : public OrlenaFx, public ::testing::WithParamInterface<WriteCase> {
 protected:
  // Only the case's source is made: encoding AV1 and HEVC is slow.
  void SetUp() override {
    OrlenaFx::SetUp();
    profile = testing_support::MonaIccProfile();
    const cv::Mat mona = cv::imread(ORLENA_TEST_DATA "/mona.png");
    const std::string source = GetParam().source;
    if (source == "sideways.jpg") {
      cv::Mat sideways;
      cv::rotate(mona, sideways, cv::ROTATE_90_COUNTERCLOCKWISE);
      testing_support::WritePhotoWithMetadata(Path("sideways.jpg"), sideways, 6, profile);
      return;
    }
    testing_support::WritePhotoWithMetadata(Path("upright.jpg"), mona, 1, profile);
    if (source == "photo.heic" || source == "photo.avif") testing_support::HeifEnc(Path("upright.jpg"), Path(source));
    if (source == "photo.webp") {
      // A WebP with the same metadata, given by exiftool.
      cv::imwrite(Path("photo.webp"), mona);
      const std::string copy = "exiftool -q -overwrite_original -TagsFromFile " +
                               testing_support::Quoted(Path("upright.jpg")) + " -all:all -ICC_Profile " +
                               testing_support::Quoted(Path("photo.webp"));
      ASSERT_EQ(std::system(copy.c_str()), 0);
    }
  }
  std::vector<unsigned char> profile;
};

TEST_P(HeifOutputs, InTheirFormatWithTheirMetadata) {
  const WriteCase& c = GetParam();
  const cv::Size upright(500, 756);
  std::vector<std::string> args = {c.effect, Path(c.source), Path(c.output)};
  if (c.strip) args.push_back("--strip");
  const ToolRun run = Tool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // The format and size, as libheif's tools and exiftool see them.
  const std::string output = Path(c.output);
  const std::map<std::string, std::string> tags = ExiftoolTags(output);
  if (*c.brand) {
    const auto info = testing_support::HeifInfo(output);
    EXPECT_EQ(info.at("brand"), c.brand);
    EXPECT_EQ(info.at("size"), std::to_string(upright.width) + "x" + std::to_string(upright.height));
    // What heif-convert decodes is what "Open" shows.
    std::string error;
    const cv::Mat ours = ReadPhoto(output, &error);
    ASSERT_FALSE(ours.empty()) << error;
    EXPECT_EQ(cv::norm(ours, testing_support::AsHeifConvertShows(output), cv::NORM_INF), 0);
  } else {
    std::string type = tags.at("File:FileTypeExtension");
    for (char& letter : type) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    EXPECT_EQ("." + type, fs::path(c.output).extension().string());
    EXPECT_EQ(cv::imread(output).size(), upright);
  }

  // The pixels are the effect's, up to the loss of the format: against the
  // same output written losslessly.
  ASSERT_EQ(Tool({c.effect, Path(c.source), Path("lossless.png")}).status, 0);
  std::string error;
  const cv::Mat written = ReadPhoto(output, &error), exact = ReadPhoto(Path("lossless.png"), &error);
  ASSERT_EQ(written.size(), exact.size());
  EXPECT_GT(cv::PSNR(written, exact), 30.0);

  const std::map<std::string, std::string> source = ExiftoolTags(Path(c.source));
  const std::vector<unsigned char> writtenProfile = testing_support::ExiftoolProfile(output);
  if (c.strip) {
    for (const auto& [tag, value] : tags) {
      const std::string group = tag.substr(0, tag.find(':'));
      EXPECT_TRUE(group != "IFD0" && group != "ExifIFD" && group != "GPS" && group.rfind("XMP", 0) != 0)
          << tag << " = " << value;
    }
    EXPECT_TRUE(writtenProfile.empty());
    return;
  }
  for (const char* tag : kKeptTags) {
    ASSERT_EQ(source.count(tag), 1u) << tag << " is missing from the source";
    EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(lost)", source.at(tag)) << tag;
  }
  const std::string cols = std::to_string(upright.width), rows = std::to_string(upright.height);
  const std::pair<const char*, std::string> adjusted[] = {
      {"IFD0:Orientation", "1"},        {"XMP-tiff:Orientation", "1"},   {"IFD0:ImageWidth", cols},
      {"IFD0:ImageHeight", rows},       {"ExifIFD:ExifImageWidth", cols}, {"ExifIFD:ExifImageHeight", rows},
      {"XMP-tiff:ImageWidth", cols},    {"XMP-tiff:ImageHeight", rows},  {"XMP-exif:ExifImageWidth", cols},
      {"XMP-exif:ExifImageHeight", rows},
  };
  for (const auto& [tag, value] : adjusted) {
    if (source.count(tag)) {
      EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(lost)", value) << tag;
    }
  }
  // The thumbnail is made again from the written picture.
  if (source.count("IFD1:ThumbnailLength")) {
    const std::string thumbnail = testing_support::RunCommand("exiftool -b -ThumbnailImage " + testing_support::Quoted(output), true);
    testing_support::ExpectThumbnailOf(std::vector<unsigned char>(thumbnail.begin(), thumbnail.end()), upright, written);
  }
  if (c.profile) {
    EXPECT_TRUE(writtenProfile == profile) << "the colour profile is lost or changed";
  } else {
    EXPECT_TRUE(writtenProfile.empty()) << "a profile that does not belong";
  }
}

INSTANTIATE_TEST_SUITE_P(, HeifOutputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Odd sizes survive the encoders' chroma subsampling.
TEST_F(OrlenaFx, HeifKeepsOddSizes) {
  const cv::Mat mona = cv::imread(ORLENA_TEST_DATA "/mona.png");
  ASSERT_TRUE(cv::imwrite(Path("odd.png"), mona(cv::Rect(3, 5, 33, 17))));
  for (const char* output : {"odd.heic", "odd.avif"}) {
    ASSERT_EQ(Tool({"dark", Path("odd.png"), Path(output)}).status, 0) << output;
    EXPECT_EQ(testing_support::HeifInfo(Path(output)).at("size"), "33x17") << output;
  }
}

// HEIC is written with the encoder set for speed; the file stays as true to
// the picture as libheif's own tool makes it at its slower defaults.
TEST_F(OrlenaFx, FastHeicKeepsTheFidelityOfTheEncodersDefaults) {
  ASSERT_EQ(Tool({"dark", ORLENA_TEST_DATA "/mona.png", Path("exact.png")}).status, 0);
  ASSERT_EQ(Tool({"dark", ORLENA_TEST_DATA "/mona.png", Path("ours.heic")}).status, 0);
  testing_support::HeifEnc(Path("exact.png"), Path("defaults.heic"));
  std::string error;
  const cv::Mat exact = ReadPhoto(Path("exact.png"), &error);
  const cv::Mat ours = ReadPhoto(Path("ours.heic"), &error), defaults = ReadPhoto(Path("defaults.heic"), &error);
  ASSERT_EQ(ours.size(), exact.size());
  ASSERT_EQ(defaults.size(), exact.size());
  EXPECT_GE(cv::PSNR(ours, exact), cv::PSNR(defaults, exact) - 0.3);
}

TEST_F(OrlenaFx, HelpNamesTheFormatsItReadsAndWrites) {
  std::string help = Tool({"--help"}).out;
  for (char& c : help)
    if (c == '\n') c = ' ';
  EXPECT_NE(help.find("reads and writes JPEG, PNG, BMP, HEIC/HEIF, AVIF, WebP and TIFF"), std::string::npos) << help;
}

}  // namespace
