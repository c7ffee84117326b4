// "Save" of a phone's HEIC (or an AVIF) through the real window: the file
// stays in its format, at its size, with its date, place and camera.
#include <string>

#include "tests/app/main_window_fixture.h"
#include "tests/support/heif_fixtures.h"
#include "tests/support/metadata_fixtures.h"

namespace {

// `what` becomes the end of the test's name, so it may hold only letters, digits and underscores
// and must differ between rows; `brand` is compared with what HeifInfo reports for the saved file.
struct HeifSaveCase {
  const char* what;
  const char* file;
  const char* brand;
};

const HeifSaveCase kCases[] = {{"Heic", "photo.heic", "heic"}, {"Avif", "photo.avif", "avif"}};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of HeifSaveCase;
// without it a failure prints the struct's raw bytes.
void PrintTo(const HeifSaveCase& c, std::ostream* os) { *os << c.what; }

class SaveHeif : public MainWindowTest, public ::testing::WithParamInterface<HeifSaveCase> {};

}  // namespace

TEST_P(SaveHeif, KeepsItsFormatSizeAndMetadata) {
  const HeifSaveCase& c = GetParam();
  const std::string jpeg = Path("camera.jpg"), file = Path(c.file);
  testing_support::WritePhotoWithMetadata(jpeg, Pattern(300, 200), 1, testing_support::MonaIccProfile());
  testing_support::HeifEnc(jpeg, file);
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(file);
    dlg.OnSmoothSkin();
    dlg.OnSave();
  });
  // front() is evaluated only when the check fails, so it is not called on an empty list.
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  const auto info = testing_support::HeifInfo(file);
  EXPECT_EQ(info.at("brand"), c.brand);
  EXPECT_EQ(info.at("size"), "300x200");
  const auto tags = testing_support::ExiftoolTags(file);
  const std::pair<const char*, const char*> kept[] = {
      {"IFD0:Make", "Corvid"}, {"ExifIFD:DateTimeOriginal", "2024:05:06 07:08:09"},
      {"GPS:GPSLatitudeRef", "N"}, {"XMP-photoshop:City", "Lyon"}};
  // The count() test turns a missing tag into a "(lost)" mismatch; at() alone would throw and hide
  // the tags after it.
  for (const auto& [tag, value] : kept) EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(lost)", value) << tag;
  EXPECT_TRUE(testing_support::ExiftoolProfile(file) == testing_support::MonaIccProfile());
}

INSTANTIATE_TEST_SUITE_P(, SaveHeif, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });
