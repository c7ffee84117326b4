// A saved photo's EXIF describes the picture saved, whatever was done to it
// since it was read (turned, cropped, scaled): its sizes, Orientation 1, and
// a thumbnail made again from it; the maker notes stay as the camera wrote
// them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/image_io.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell_command.h"

namespace {

using testing_support::Quoted;
using testing_support::RunCommand;

// Each case reads the same camera JPEG with its metadata, edits only the pixels, saves them with
// the metadata as it was read, and asks exiftool what the saved file says. Nothing tells the
// metadata about the edit, so the sizes and thumbnail expected afterwards have to come from the
// picture handed to WriteImageAtomically. A separate test saves a turned photo that had no
// thumbnail and expects none.
cv::Mat Turned(const cv::Mat& photo) {
  cv::Mat turned;
  cv::rotate(photo, turned, cv::ROTATE_90_CLOCKWISE);
  return turned;
}
// OpenCV throws if the rectangle leaves the photo: with the offset of 10, 5 and halves and thirds
// rounded down, the source needs at least 19 columns and 7 rows. The clone gives the crop its own
// pixels instead of a view into the photo.
cv::Mat Cropped(const cv::Mat& photo) { return photo(cv::Rect(10, 5, photo.cols / 2, photo.rows / 3)).clone(); }
cv::Mat Halved(const cv::Mat& photo) {
  cv::Mat half;
  cv::resize(photo, half, photo.size() / 2, 0, 0, cv::INTER_AREA);
  return half;
}
cv::Mat Grey(const cv::Mat& photo) {
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// `what` becomes the test's name, so it must be unique and made of letters and digits. `extension`
// picks the format written and whether the maker notes are compared byte for byte.
struct EditCase {
  const char* what;
  cv::Mat (*edit)(const cv::Mat&);
  const char* extension;
};

const EditCase kEdits[] = {
    {"TurnedJpeg", Turned, ".jpg"},   {"CroppedJpeg", Cropped, ".jpg"}, {"HalvedJpeg", Halved, ".jpg"},
    {"GreyJpeg", Grey, ".jpg"},       {"TurnedPng", Turned, ".png"},    {"CroppedTiff", Cropped, ".tif"},
    {"TurnedHeic", Turned, ".heic"},
};

class ExifOfTheSavedPicture : public testing_support::ScratchFolder, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ExifOfTheSavedPicture, SizesThumbnailAndMakerNotesFollowIt) {
  const EditCase& c = GetParam();
  const std::string source = ORLENA_TEST_DATA "/canon-powershot-s40.jpg";
  std::string error;
  PhotoMetadata metadata;
  const cv::Mat photo = ReadPhoto(source, &error, &metadata);
  ASSERT_FALSE(photo.empty()) << error;
  const cv::Mat saved = c.edit(photo);
  const std::string output = Path(std::string("out") + c.extension);
  std::string problem;
  ASSERT_TRUE(WriteImageAtomically(output, saved, &error, metadata, &problem)) << error;
  EXPECT_EQ(problem, "");

  // With -n the orientation is printed as the number 1, not in words. The ExifIFD group keeps the
  // answer to the sizes stored in EXIF, as the file's real dimensions would match even if those
  // were stale.
  const std::string tags = RunCommand("exiftool -n -S -EXIF:Orientation -ExifIFD:ExifImageWidth "
                                      "-ExifIFD:ExifImageHeight " + Quoted(output), true);
  EXPECT_EQ(tags, "Orientation: 1\nExifImageWidth: " + std::to_string(saved.cols) +
                      "\nExifImageHeight: " + std::to_string(saved.rows) + "\n");
  const std::string thumbnail = RunCommand("exiftool -b -ThumbnailImage " + Quoted(output), true);
  testing_support::ExpectThumbnailOf(std::vector<unsigned char>(thumbnail.begin(), thumbnail.end()), saved.size(),
                                     saved);
  EXPECT_EQ(RunCommand("exiftool -S -Canon:MacroMode " + Quoted(output), true), "MacroMode: Normal\n");
  // In the other formats only one decoded maker note tag is checked; a JPEG must carry the whole
  // block unchanged.
  if (std::string(c.extension) == ".jpg") {
    EXPECT_TRUE(RunCommand("exiftool -b -MakerNotes " + Quoted(output), true) ==
                RunCommand("exiftool -b -MakerNotes " + Quoted(source), true));
  }
}

INSTANTIATE_TEST_SUITE_P(, ExifOfTheSavedPicture, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.what); });

// No thumbnail is made up for a photo that had none.
using ExifThumbnail = testing_support::ScratchFolder;
TEST_F(ExifThumbnail, NoneWhereTheSourceHadNone) {
  std::string error;
  PhotoMetadata metadata;
  const cv::Mat photo = ReadPhoto(ORLENA_TEST_DATA "/pentax-k70.jpg", &error, &metadata);
  ASSERT_FALSE(photo.empty()) << error;
  ASSERT_TRUE(WriteImageAtomically(Path("out.jpg"), Turned(photo), &error, metadata)) << error;
  EXPECT_EQ(RunCommand("exiftool -b -ThumbnailImage " + Quoted(Path("out.jpg")), false), "");
}

}  // namespace
