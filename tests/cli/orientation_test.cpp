// orlena-fx turns a photo stored turned upright, whichever way its file
// says how to show it, and the file it writes says so: Orientation 1 in EXIF
// and XMP alike, over upright pixels. A PNG it writes carries the EXIF in
// the standard eXIf chunk, where current readers look.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effects/filters.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/oriented_photos.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OrientedPhoto;

bool Lossy(const std::string& file) {
  const std::string extension = fs::path(file).extension().string();
  return extension == ".webp" || extension == ".jpg";
}

class OrientedOutputs : public OrlenaFx, public ::testing::WithParamInterface<OrientedPhoto> {};

TEST_P(OrientedOutputs, UprightAndSayingSo) {
  const OrientedPhoto& photo = GetParam();
  const cv::Mat stored = testing_support::WriteOrientedPhoto(Path(photo.file), photo);
  const cv::Mat expected = fx::Dark(testing_support::Shown(stored, photo.shown));
  // In its own format, and as PNG.
  const std::string outputs[] = {"out" + fs::path(photo.file).extension().string(), "out.png"};
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    const ToolRun run = Tool({"dark", Path(photo.file), Path(output)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CountLines(run.err, "orlena-fx: "), 0) << run.err;
    const std::vector<std::string> orientations = testing_support::OrientationsAsExiftoolReads(Path(output));
    ASSERT_FALSE(orientations.empty()) << "the orientation is lost";
    for (const std::string& orientation : orientations) EXPECT_EQ(orientation, "1");
    const cv::Mat written = cv::imread(Path(output), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_EQ(written.size(), expected.size());
    if (Lossy(output)) {
      EXPECT_LT(testing_support::MeanDifference(written, expected), 4.0);  // upside down: 53
    } else {
      EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, OrientedOutputs, ::testing::ValuesIn(testing_support::OrientedPhotos()),
                         [](const auto& info) { return std::string(info.param.what); });

// exiftool finds the EXIF of a photo, adjusted, in the eXIf chunk of the PNG
// written from it: the textual profile Exiv2 writes is not all there is.
TEST_F(OrlenaFx, PngOutputHoldsItsExifInTheStandardChunk) {
  cv::Mat sideways;
  cv::rotate(cv::imread(ORLENA_TEST_DATA "/baboon.jpg"), sideways, cv::ROTATE_90_COUNTERCLOCKWISE);
  const cv::Mat stored = sideways(cv::Rect(0, 0, 200, 120)).clone();
  testing_support::WritePhotoWithMetadata(Path("sideways.jpg"), stored, 6, {});
  ASSERT_EQ(Tool({"dark", Path("sideways.jpg"), Path("out.png")}).status, 0);
  const std::string chunk = testing_support::PngExifChunkAsExiftoolReads(Path("out.png"));
  for (const char* line : {"Orientation = 1", "Make = Corvid", "Artist = Ann Author", "ExifImageWidth = 120",
                           "ExifImageHeight = 200", "DateTimeOriginal = 2024:05:06 07:08:09", "GPSLatitudeRef = N"}) {
    EXPECT_NE(chunk.find(line), std::string::npos) << line << " is not in the eXIf chunk:\n" << chunk;
  }
  EXPECT_NE(chunk.find("ThumbnailLength"), std::string::npos) << "no thumbnail made again:\n" << chunk;
  // Exiv2 reads it back alike, from either chunk.
  const testing_support::SeenMetadata seen = testing_support::ReadWithExiv2Library(Path("out.png"));
  EXPECT_EQ(seen.tags.at("Exif.Image.Orientation"), "1");
  EXPECT_EQ(seen.tags.at("Exif.Image.Make"), "Corvid");
}

}  // namespace
