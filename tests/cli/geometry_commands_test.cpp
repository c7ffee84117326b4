// orlena-fx's turns, mirror and crop write the photo's own pixels moved,
// byte for byte, and --long-side scales any result; mistakes are told
// plainly, a rectangle outside the photo naming the photo's size.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/filters.h"
#include "effects/geometry.h"
#include "imageio/image_io.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/metadata_fixtures.h"

namespace {

// Expected pictures are worked out in the test itself, by OpenCV or the effects' own functions,
// and held against the file the tool wrote. The cases of a table share one output name, so each
// result is read back before the next run replaces it. Mistakes are a table of arguments, exit
// status and a piece of the message.
const std::string kPhoto = ORLENA_TEST_DATA "/mona.png";

// Size and type come first because cv::norm throws on pictures that differ in either. An output
// that could not be read is an empty Mat, so it gives false here and not an exception.
bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A failed read is recorded but the empty Mat is still returned, since ASSERT_ macros cannot be
// used in a function that returns a value.
cv::Mat Photo() {
  std::string error;
  cv::Mat photo = ReadPhoto(kPhoto, &error);
  EXPECT_FALSE(photo.empty()) << error;
  return photo;
}

TEST_F(OrlenaFx, TurnsMirrorAndCropWriteThePhotosPixelsMoved) {
  const cv::Mat photo = Photo();
  cv::Mat left, right, mirrored;
  cv::rotate(photo, left, cv::ROTATE_90_COUNTERCLOCKWISE);
  cv::rotate(photo, right, cv::ROTATE_90_CLOCKWISE);
  // Flip code 1 swaps left and right; 0 would turn the photo upside down.
  cv::flip(photo, mirrored, 1);
  // Commands are listed without their input and output, which the loop puts in. The rectangle
  // 10,20,30,40 covers columns 10 to 39 and rows 20 to 59; the last case takes the whole photo,
  // the largest rectangle that fits, and uses the "=" form.
  const struct {
    std::vector<std::string> command;
    cv::Mat expected;
  } cases[] = {
      {{"rotate-left"}, left},
      {{"rotate-right"}, right},
      {{"flip"}, mirrored},
      {{"crop", "--rect", "10,20,30,40"}, photo(cv::Rect(10, 20, 30, 40))},
      {{"crop", "--rect=0,0," + std::to_string(photo.cols) + "," + std::to_string(photo.rows)}, photo},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.command;
    // The paths go right after the effect's name: "crop --rect R" becomes "crop photo out.png
    // --rect R".
    args.insert(args.begin() + 1, {kPhoto, Path("out.png")});
    const ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << c.command[0] << ": " << run.err;
    // IMREAD_UNCHANGED keeps the file's own channels, so a wrong pixel type fails the comparison
    // and is not converted away.
    EXPECT_TRUE(SameBytes(cv::imread(Path("out.png"), cv::IMREAD_UNCHANGED), c.expected)) << c.command[0];
  }
}

TEST_F(OrlenaFx, LongSideScalesAnyResultAveragingWhenReducing) {
  const cv::Mat photo = Photo();
  const cv::Mat cropped = photo(cv::Rect(0, 0, 200, 100));
  // The effect comes first and the scaling after it, so --rect counts in the photo's own pixels,
  // not in those of the reduced picture.
  const struct {
    std::vector<std::string> args;
    cv::Mat expected;
  } cases[] = {
      {{"dark", kPhoto, Path("out.png"), "--long-side", "100"}, fx::ResizedToLongSide(fx::Dark(photo), 100)},
      {{"crop", kPhoto, Path("out.png"), "--rect", "0,0,200,100", "--long-side=50"},
       fx::ResizedToLongSide(cropped, 50)},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    ASSERT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
    const cv::Mat written = cv::imread(Path("out.png"), cv::IMREAD_UNCHANGED);
    EXPECT_TRUE(SameBytes(written, c.expected)) << c.args[0] << " " << written.size();
  }
  // The file of the last case is still there. Its long side went from 200 to 50, a quarter, so 100
  // rows become 25: a check that does not lean on ResizedToLongSide.
  EXPECT_EQ(cv::imread(Path("out.png")).size(), cv::Size(50, 25));
}

// A turned photo says what it now is: upright, with its new sizes.
TEST_F(OrlenaFx, ATurnedPhotosMetadataGivesItsNewSize) {
  // The sides differ so that a quarter turn shows in the sizes: 120 x 80 becomes 80 x 120.
  const cv::Mat stored = Photo()(cv::Rect(0, 0, 120, 80)).clone();
  testing_support::WritePhotoWithMetadata(Path("in.jpg"), stored, 1, {});
  ASSERT_EQ(Tool({"rotate-right", Path("in.jpg"), Path("out.jpg")}).status, 0);
  const testing_support::SeenMetadata seen = testing_support::ReadWithExiv2Library(Path("out.jpg"));
  EXPECT_EQ(seen.tags.at("Exif.Image.Orientation"), "1");
  EXPECT_EQ(seen.tags.at("Exif.Photo.PixelXDimension"), "80");
  EXPECT_EQ(seen.tags.at("Exif.Photo.PixelYDimension"), "120");
  // The orientation tag is ignored here, so this is the size of the pixels as stored.
  EXPECT_EQ(cv::imread(Path("out.jpg"), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION).size(), cv::Size(80, 120));
}

TEST_F(OrlenaFx, GeometryMistakesAreToldPlainly) {
  const std::string out = Path("out.png");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"crop", kPhoto, out}, 2, "effect 'crop' needs --rect X,Y,W,H"},
      {{"flip", kPhoto, out, "--rect", "0,0,5,5"}, 2, "effect 'flip' takes no --rect"},
      {{"crop", kPhoto, out, "--rect", "1,2,3"}, 2, "--rect needs X,Y,W,H"},
      {{"crop", kPhoto, out, "--rect", "1,2,3,4,5"}, 2, "--rect needs X,Y,W,H"},
      {{"crop", kPhoto, out, "--rect", "a,2,3,4"}, 2, "--rect needs X,Y,W,H"},
      {{"crop", kPhoto, out, "--rect", "-1,2,3,4"}, 2, "cannot be negative"},
      {{"crop", kPhoto, out, "--rect", "1,2,0,4"}, 2, "at least 1 pixel"},
      {{"crop", kPhoto, out, "--rect", "1,2,3,4", "--rect", "1,2,3,4"}, 2, "--rect given twice"},
      {{"dark", kPhoto, out, "--long-side", "0"}, 2, "--long-side is 1 to 65500, not 0"},
      {{"dark", kPhoto, out, "--long-side", "big"}, 2, "--long-side needs a whole number, not 'big'"},
      {{"dark", kPhoto, out, "--long-side", "9", "--long-side", "9"}, 2, "--long-side given twice"},
      // The photo's size is only known once it is read: a failure of that photo.
      {{"crop", kPhoto, out, "--rect", "500,0,20,20"}, 1, "crop failed on '" + kPhoto + "'"},
  };
  const cv::Size size = Photo().size();
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << "\n" << run.err;
    // The photo is 500 pixels wide, its columns 0 to 499, so a rectangle starting at x = 500 lies
    // just outside.
    if (c.status == 1) {
      const std::string photoSize = std::to_string(size.width) + " x " + std::to_string(size.height);
      EXPECT_NE(run.err.find(photoSize), std::string::npos) << run.err;
    }
    // A refused command must leave no output behind, and neither must a crop that fails after the
    // photo was read.
    EXPECT_TRUE(Listing().empty()) << shown;
  }
}

}  // namespace
