// orlena-fx outputs keep their input's metadata: what is kept, what is
// adjusted so that the file tells the truth, and that the pixels are those
// of an output without metadata. Two readers check each file: the Exiv2
// library and the exiv2 tool.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/metadata_fixtures.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectKept;
using testing_support::Kept;
using testing_support::SeenMetadata;

// Photos are made with known metadata, the tool is run on them, and its outputs are read back and
// compared with what was put in. The main test is driven by a table: each row names a source that
// the fixture makes, an effect, an output and how much of the metadata must be kept. A second run
// with --strip gives it the pixels to compare with. The other tests cover where --strip may stand,
// a batch with one damaged photo, and a face swap between two photos whose metadata differ.
struct MetadataCase {
  const char* what;
  const char* source;  // one of those OrlenaFxMetadata makes
  const char* effect;
  const char* output;
  bool strip;
  Kept kept;
  bool unreadable = false;  // the source's EXIF cannot be read
};

// An RGB profile cannot describe a grey picture, so rows with a grey result expect everything but
// the profile. The BMP row expects nothing even without --strip.
const MetadataCase kCases[] = {
    {"JpegToJpeg", "upright.jpg", "dark", "out.jpg", false, Kept::Everything},
    {"JpegToPng", "upright.jpg", "dark", "out.png", false, Kept::Everything},
    {"JpegToBmp", "upright.jpg", "dark", "out.bmp", false, Kept::Nothing},
    {"SidewaysJpegToJpeg", "sideways.jpg", "nostalgic", "out.jpg", false, Kept::Everything},
    {"SidewaysJpegToPng", "sideways.jpg", "nostalgic", "out.png", false, Kept::Everything},
    {"PngToJpeg", "photo.png", "lomo", "out.jpg", false, Kept::Everything},
    {"PngToPng", "photo.png", "lomo", "out.png", false, Kept::Everything},
    {"GreyResultAsJpeg", "sideways.jpg", "sketch", "out.jpg", false, Kept::AllButProfile},
    {"GreyResultAsPng", "photo.png", "comic-strip", "out.png", false, Kept::AllButProfile},
    {"StripJpeg", "sideways.jpg", "dark", "out.jpg", true, Kept::Nothing},
    {"StripPng", "photo.png", "dark", "out.png", true, Kept::Nothing},
    {"UnreadableExif", "broken.png", "dark", "out.jpg", false, Kept::AllButExif, true},
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages, where
// it would otherwise dump the struct's bytes.
void PrintTo(const MetadataCase& c, std::ostream* os) { *os << c.what; }

class OrlenaFxMetadata : public OrlenaFx {
 protected:
  void SetUp() override {
    // This override replaces the base's SetUp, so the base's has to be called explicitly.
    OrlenaFx::SetUp();
    using testing_support::WritePhotoWithMetadata;
    profile = testing_support::MonaIccProfile();
    const cv::Mat mona = cv::imread(ORLENA_TEST_DATA "/mona.png");
    const cv::Mat baboon = cv::imread(ORLENA_TEST_DATA "/baboon.jpg");
    WritePhotoWithMetadata(Path("upright.jpg"), baboon, 1, profile);
    // Stored on its side, as a camera held upright stores it: Orientation 6
    // says to turn it a quarter clockwise for showing.
    cv::Mat sideways;
    // The 500 x 756 picture is stored as 756 x 500; the clockwise turn that Orientation 6 asks for
    // undoes this one.
    cv::rotate(mona, sideways, cv::ROTATE_90_COUNTERCLOCKWISE);
    WritePhotoWithMetadata(Path("sideways.jpg"), sideways, 6, profile);
    WritePhotoWithMetadata(Path("photo.png"), mona, 1, profile);
    // It starts out with the same metadata as photo.png and only then has its EXIF damaged, so the
    // rest can still be expected in the output.
    WritePhotoWithMetadata(Path("broken.png"), mona, 1, profile);
    testing_support::BreakPngExif(Path("broken.png"));
  }

  // The profile written into the fixture's photos, kept to compare with what the outputs hold.
  std::vector<unsigned char> profile;
};

// The parameter is added in a class of its own, so that the plain TEST_F tests below can use the
// same photos without one.
class MetadataOfOutputs : public OrlenaFxMetadata, public ::testing::WithParamInterface<MetadataCase> {};

TEST_P(MetadataOfOutputs, KeptAdjustedAndPixelsUnchanged) {
  const MetadataCase& c = GetParam();
  std::vector<std::string> args = {c.effect, Path(c.source), Path(c.output)};
  if (c.strip) args.insert(args.begin() + 1, "--strip");
  const ToolRun run = Tool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // (libpng has its own warnings about the test photo's profile.)
  EXPECT_EQ(CountLines(run.err, "orlena-fx: "), c.unreadable ? 1 : 0) << run.err;
  // The expected text stops at the bracket, leaving the reason inside it open.
  if (c.unreadable) {
    EXPECT_EQ(CountLines(run.err, "orlena-fx: the metadata of '" + Path(c.source) + "' goes into '" + Path(c.output) +
                                      "' in part: its EXIF cannot be read ("),
              1)
        << run.err;
  }

  // The same without metadata: the pixels must not differ, and shown
  // upright by a reader that follows the orientation tag.
  const std::string bare = Path(std::string("bare") + fs::path(c.output).extension().string());
  // The bare file takes the output's extension, so out.jpg is compared with bare.jpg: both went
  // through the same lossy encoding, and the difference can be required to be exactly 0.
  ASSERT_EQ(Tool({c.effect, Path(c.source), bare, "--strip"}).status, 0);
  // IMREAD_ANYCOLOR leaves a grey file with one channel, so the type check below can tell grey
  // from colour.
  const cv::Mat written = cv::imread(Path(c.output), cv::IMREAD_ANYCOLOR);
  const cv::Mat expected = cv::imread(bare, cv::IMREAD_ANYCOLOR);
  ASSERT_FALSE(written.empty());
  ASSERT_EQ(written.size(), expected.size());
  ASSERT_EQ(written.type(), expected.type());
  EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0);
  // Only upright.jpg comes from the square 512 x 512 picture, whose size cannot show a wrong turn.
  // The others must come out as 500 x 756, the sideways one included, although it is stored as 756
  // x 500.
  const cv::Size upright = std::string(c.source) == "upright.jpg" ? cv::Size(512, 512) : cv::Size(500, 756);
  EXPECT_EQ(written.size(), upright);
  // With nothing to keep, the whole files must be equal, not just their pixels. For the BMP row
  // this means that --strip changes nothing.
  if (c.kept == Kept::Nothing) {
    EXPECT_EQ(Slurp(Path(c.output)), Slurp(bare));
  }

  ExpectKept(testing_support::ReadWithExiv2Library(Path(c.output)), c.kept, upright, profile, "Exiv2 library");
  ExpectKept(testing_support::ReadWithExiv2Tool(Path(c.output)), c.kept, upright, profile, "exiv2 tool");
  // libpng and libjpeg, through ImageMagick, find the same profile.
  if (c.kept == Kept::Everything || c.kept == Kept::AllButExif) {
    EXPECT_TRUE(testing_support::ProfileAsImageMagickReads(Path(c.output)) == profile);
  }
}

// The names become part of the test names, as in KeptAdjustedAndPixelsUnchanged/JpegToJpeg, so
// each "what" must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, MetadataOfOutputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(OrlenaFxMetadata, StripIsTakenAnywhereAmongTheOptions) {
  fs::create_directory(Path("out"));
  // The option stands before the effect, between the two paths, and after the folder of --out-dir.
  // The last form names no output file: the result takes its input's name, out/upright.jpg.
  const std::vector<std::vector<std::string>> cases = {
      {"--strip", "dark", Path("upright.jpg"), Path("a.jpg")},
      {"dark", Path("upright.jpg"), "--strip", Path("b.jpg")},
      {"dark", "--out-dir", Path("out"), "--strip", Path("upright.jpg")},
  };
  for (const auto& args : cases) {
    ASSERT_EQ(Tool(args).status, 0) << args[1];
  }
  for (const char* output : {"a.jpg", "b.jpg", "out/upright.jpg"}) {
    ExpectKept(testing_support::ReadWithExiv2Tool(Path(output)), Kept::Nothing, {512, 512}, profile, output);
  }
  EXPECT_NE(Tool({"--help"}).out.find("\n  --strip "), std::string::npos);
}

TEST_F(OrlenaFxMetadata, BatchKeepsEachInputsOwnAndNamesTheUnreadable) {
  fs::create_directory(Path("out"));
  // The damaged photo is in the middle, so the run also shows that the one after it is still
  // processed and that the status stays 0.
  const ToolRun run = Tool({"dark", "--out-dir", Path("out"), Path("upright.jpg"), Path("broken.png"), Path("photo.png")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountLines(run.err, "orlena-fx: [2/3] the metadata of '" + Path("broken.png") + "' goes into '" +
                                    Path("out/broken.png") + "' in part: its EXIF cannot be read"),
            1)
      << run.err;
  // One of the four is the warning above, which leaves three, as many as there are inputs.
  EXPECT_EQ(CountLines(run.err, "orlena-fx: ["), 4) << run.err;
  ExpectKept(testing_support::ReadWithExiv2Tool(Path("out/upright.jpg")), Kept::Everything, {512, 512}, profile, "upright");
  ExpectKept(testing_support::ReadWithExiv2Tool(Path("out/broken.png")), Kept::AllButExif, {500, 756}, profile, "broken");
  ExpectKept(testing_support::ReadWithExiv2Tool(Path("out/photo.png")), Kept::Everything, {500, 756}, profile, "photo");
}

// The face swap writes the target's metadata, never the donor's.
TEST_F(OrlenaFxMetadata, FaceSwapKeepsTheTargets) {
  const cv::Mat astronaut = cv::imread(ORLENA_TEST_DATA "/astronaut.png");
  // The target gets no colour profile while the donor has one, so a profile in the result could
  // only be the donor's.
  testing_support::WritePhotoWithMetadata(Path("target.jpg"), astronaut, 1, {});
  fs::copy_file(ORLENA_TEST_DATA "/mona.png", Path("donor.png"));  // with its colour profile
  const std::string mark = "exiv2 -q -M'set Exif.Image.Artist Dora Donor' -M'set Xmp.photoshop.City Oslo' '" +
                           Path("donor.png") + "'";
  // If the marking failed, the donor would lack the tags that must not get through, and the checks
  // below would prove little.
  ASSERT_EQ(std::system(mark.c_str()), 0);

  const ToolRun run = Tool({"faceswap", Path("target.jpg"), Path("swapped.jpg"), "--donor", Path("donor.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const SeenMetadata seen = testing_support::ReadWithExiv2Tool(Path("swapped.jpg"));
  EXPECT_EQ(seen.tags.at("Exif.Image.Artist"), "Ann Author");
  EXPECT_EQ(seen.tags.at("Xmp.photoshop.City"), "Lyon");
  EXPECT_TRUE(seen.iccProfile.empty()) << "the donor's colour profile";
}

}  // namespace
