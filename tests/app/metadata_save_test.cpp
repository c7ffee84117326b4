// "Save" of an opened photo keeps what its file says besides the pixels,
// through the real open dialog, the filter list and "Save".
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/app/main_window_fixture.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/oriented_photos.h"

using testing_support::ExpectKept;
using testing_support::Kept;

namespace {

struct SaveCase {
  const char* what;
  const char* file;
  int orientation;   // of the photo as stored; 6 stores it on its side
  int filter;        // index in the filter list; 2 is "Sketch", grey
  Kept kept;
};

const SaveCase kCases[] = {
    {"SidewaysJpeg", "sideways.jpg", 6, 0, Kept::Everything},
    {"Png", "photo.png", 1, 0, Kept::Everything},
    {"GreySketchOfAJpeg", "photo.jpg", 1, 2, Kept::AllButProfile},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

class SaveWithMetadata : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

}  // namespace

TEST_P(SaveWithMetadata, KeepsTheOpenedPhotos) {
  const SaveCase& c = GetParam();
  const std::vector<unsigned char> profile = testing_support::MonaIccProfile();
  const cv::Mat upright = Pattern(300, 200);
  cv::Mat stored = upright;
  if (c.orientation == 6) cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
  const std::string file = Path(c.file);
  testing_support::WritePhotoWithMetadata(file, stored, c.orientation, profile);
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(file);
    if (c.filter != 0) {
      dlg.m_comboFilter.SetCurSel(c.filter);
      dlg.OnFilterSelChange();
    }
    dlg.OnSave();
  });
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  EXPECT_EQ(cv::imread(file, cv::IMREAD_ANYCOLOR).size(), upright.size());
  ExpectKept(testing_support::ReadWithExiv2Library(file), c.kept, upright.size(), profile, "Exiv2 library");
  ExpectKept(testing_support::ReadWithExiv2Tool(file), c.kept, upright.size(), profile, "exiv2 tool");
}

INSTANTIATE_TEST_SUITE_P(, SaveWithMetadata, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

namespace {

class SaveTurnedPhoto : public MainWindowTest, public ::testing::WithParamInterface<testing_support::OrientedPhoto> {};

}  // namespace

// A photo stored turned is shown upright, whichever way its file says how,
// and "Save" writes it upright, saying Orientation 1 in EXIF and XMP alike.
TEST_P(SaveTurnedPhoto, UprightAndSayingSo) {
  const testing_support::OrientedPhoto& photo = GetParam();
  const std::string file = Path(photo.file);
  const cv::Mat upright = testing_support::Shown(testing_support::WriteOrientedPhoto(file, photo), photo.shown);
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(file);
    EXPECT_EQ(cv::norm(dlg.State().Working(), upright, cv::NORM_INF), 0);
    dlg.OnSave();
  });
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  const std::vector<std::string> orientations = testing_support::OrientationsAsExiftoolReads(file);
  ASSERT_FALSE(orientations.empty()) << "the orientation is lost";
  for (const std::string& orientation : orientations) EXPECT_EQ(orientation, "1");
  const cv::Mat saved = cv::imread(file, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  ASSERT_EQ(saved.size(), upright.size());
  EXPECT_LT(testing_support::MeanDifference(saved, upright), 4.0);  // WebP and JPEG are lossy; upside down: 53
}

INSTANTIATE_TEST_SUITE_P(, SaveTurnedPhoto, ::testing::ValuesIn(testing_support::OrientedPhotos()),
                         [](const auto& info) { return std::string(info.param.what); });

// A photo that fails to open leaves the open one, and its metadata, as they
// were.
TEST_F(MainWindowTest, AFailedOpenKeepsTheMetadataOfThePhotoBefore) {
  const std::vector<unsigned char> profile = testing_support::MonaIccProfile();
  const std::string file = Path("photo.jpg");
  testing_support::WritePhotoWithMetadata(file, Pattern(300, 200), 1, profile);
  const std::string text = Path("notes.jpg");
  std::ofstream(text) << "not a photo";
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(file);
    OpenThroughDialog(text);
    dlg.OnSave();
  });
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Could not open", 0), 0u) << boxes.texts[0];
  ExpectKept(testing_support::ReadWithExiv2Tool(file), Kept::Everything, {300, 200}, profile, "exiv2 tool");
}

// Metadata that cannot be read does not stop "Save": the unreadable EXIF
// is left out, the rest kept, and the user is told.
TEST_F(MainWindowTest, SaveSaysWhenTheMetadataCouldNotBeKept) {
  const std::string file = Path("broken.png");
  testing_support::WritePhotoWithMetadata(file, Pattern(300, 200), 1, {});
  testing_support::BreakPngExif(file);
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(file);
    ImageState inverted = dlg.State();
    cv::Mat pixels;
    cv::bitwise_not(inverted.Working(), pixels);
    inverted.ReplaceWorking(pixels);
    dlg.SetState(inverted);
    dlg.OnSave();
  });
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Saved \"" + file + "\", but not all of the photo's metadata as it was: its EXIF cannot "
                                 "be read (",
                                 0),
            0u)
      << boxes.texts[0];
  cv::Mat inverted;
  cv::bitwise_not(Pattern(300, 200), inverted);
  EXPECT_EQ(cv::norm(cv::imread(file), inverted, cv::NORM_INF), 0);
  ExpectKept(testing_support::ReadWithExiv2Tool(file), Kept::AllButExif, {300, 200}, {}, "exiv2 tool");
}
