// The per-pixel filters streamed from a JPEG to a JPEG give the file the
// whole-photo way gives, byte for byte, metadata and all; what the stream
// cannot make alike is left to that way, which says what is wrong with a
// photo as it always did.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/streamed_filter.h"
#include "effect_table/effect_table.h"
#include "imageio/image_io.h"
#include "imageio/photo_samples.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/oriented_photos.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/same_bytes.h"
#include "tests/support/shell_command.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::SameBytes;

const char* const kPerPixelRows[] = {"nostalgic", "dark", "punch", "light"};

cli::Invocation InvocationOf(const char* effect, bool strip = false) {
  cli::Invocation inv;
  inv.effect = fx::FindEffect(effect);
  inv.strip = strip;
  return inv;
}

std::string BytesOf(const std::vector<uchar>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class StreamedFilter : public OrlenaFx {
 protected:
  // The file the whole-photo way writes: the photo decoded, filtered and
  // encoded whole, its own samples put back, with its metadata unless
  // stripped.
  std::string WholePhotoFile(const cli::Invocation& inv, const std::string& input) {
    std::string why;
    PhotoMetadata metadata;
    cv::Mat samples;
    const cv::Mat photo = ReadPhoto(input, &why, inv.strip ? nullptr : &metadata, &samples);
    EXPECT_FALSE(photo.empty()) << why;
    const cv::Mat result = imageio::SamplesToWrite(samples, photo, inv.effect->run(photo, inv.args));
    const std::string output = Path("whole.jpg");
    EXPECT_TRUE(WriteImageAtomically(output, result, &why, metadata)) << why;
    return Slurp(output);
  }

  // Our metadata fixture of baboon.jpg at `size`, without its EXIF
  // thumbnail, which would be made again from the whole result.
  std::string MetadataJpeg(const std::string& name, cv::Size size, int orientation = 1) {
    cv::Mat pixels;
    cv::resize(cv::imread(ORLENA_TEST_DATA "/baboon.jpg"), pixels, size, 0, 0, cv::INTER_AREA);
    testing_support::WritePhotoWithMetadata(Path(name), pixels, orientation, testing_support::MonaIccProfile());
    testing_support::RunCommand("exiv2 -q -dt " + testing_support::Quoted(Path(name)), true);
    return Path(name);
  }

  // A plain JPEG of `size` from baboon.jpg, written with `params`.
  std::string PlainJpeg(const std::string& name, cv::Size size, const std::vector<int>& params = {},
                        bool grey = false) {
    cv::Mat photo;
    cv::resize(cv::imread(ORLENA_TEST_DATA "/baboon.jpg"), photo, size, 0, 0, cv::INTER_CUBIC);
    if (grey) cv::cvtColor(photo, photo, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(cv::imwrite(Path(name), photo, params));
    return Path(name);
  }
};

TEST_F(StreamedFilter, GivesTheWholePhotoFileForEveryPerPixelRow) {
  const struct {
    const char* what;
    std::string path;
    bool thumbnail = false;  // streamed only with --strip
  } inputs[] = {
      // Taller than several bands, and not a whole number of them.
      {"plain", PlainJpeg("plain.jpg", cv::Size(157, 203))},
      {"one row", PlainJpeg("row.jpg", cv::Size(40, 1))},
      {"progressive", PlainJpeg("progressive.jpg", cv::Size(120, 90), {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"quality 60", PlainJpeg("q60.jpg", cv::Size(64, 70), {cv::IMWRITE_JPEG_QUALITY, 60})},
      {"our metadata", MetadataJpeg("metadata.jpg", cv::Size(300, 211))},
      {"Adobe RGB profile", ORLENA_TEST_DATA "/adobe-rgb.jpg"},
      {"maker notes", ORLENA_TEST_DATA "/pentax-k70.jpg"},
      {"Photoshop's metadata", ORLENA_TEST_DATA "/reagan-photoshop.jpg", true},
      {"JFIF density and maker notes", ORLENA_TEST_DATA "/canon-powershot-s40.jpg", true},
      {"unparsed XMP", ORLENA_TEST_DATA "/reagan-unparsed-xmp.jpg", true},
  };
  for (const auto& input : inputs) {
    for (const char* row : kPerPixelRows) {
      for (const bool strip : {false, true}) {
        SCOPED_TRACE(std::string(input.what) + ", " + row + (strip ? ", --strip" : ""));
        const cli::Invocation inv = InvocationOf(row, strip);
        cli::StreamedFile file;
        if (input.thumbnail && !strip) {
          EXPECT_FALSE(cli::StreamFilter(inv, input.path, Path("out.jpg"), &file));
          continue;
        }
        ASSERT_TRUE(cli::StreamFilter(inv, input.path, Path("out.jpg"), &file));
        EXPECT_TRUE(SameBytes(BytesOf(file.bytes), WholePhotoFile(inv, input.path)));
      }
    }
  }
}

TEST_F(StreamedFilter, LeavesToTheWholePhotoWayWhatItCannotMakeAlike) {
  MetadataJpeg("exif6.jpg", cv::Size(64, 48), 6);
  const testing_support::OrientedPhoto* xmpOnly = nullptr;
  for (const auto& photo : testing_support::OrientedPhotos())
    if (std::string(photo.file) == "xmp8.jpg") xmpOnly = &photo;
  ASSERT_NE(xmpOnly, nullptr);
  testing_support::WriteOrientedPhoto(Path(xmpOnly->file), *xmpOnly);
  const std::string plain = PlainJpeg("plain.jpg", cv::Size(80, 60));
  cv::imwrite(Path("plain.png"), cv::imread(plain));
  const std::string whole = Slurp(plain);
  WriteBytes(Path("cut.jpg"), whole.substr(0, whole.size() / 2));

  cli::Invocation resized = InvocationOf("dark");
  resized.longSide = 40;
  const struct {
    const char* what;
    cli::Invocation inv;
    std::string input, output;
  } cases[] = {
      {"EXIF orientation 6", InvocationOf("dark"), Path("exif6.jpg"), Path("out.jpg")},
      {"EXIF orientation 6, --strip", InvocationOf("dark", true), Path("exif6.jpg"), Path("out.jpg")},
      {"XMP orientation alone", InvocationOf("dark"), Path(xmpOnly->file), Path("out.jpg")},
      {"CMYK", InvocationOf("dark"), ORLENA_TEST_DATA "/mona-cmyk.jpg", Path("out.jpg")},
      {"CMYK with a profile", InvocationOf("dark"), ORLENA_TEST_DATA "/cmyk-with-profile.jpg", Path("out.jpg")},
      {"grey", InvocationOf("dark"), PlainJpeg("grey.jpg", cv::Size(90, 130), {}, true), Path("out.jpg")},
      {"grey with a profile", InvocationOf("dark"), ORLENA_TEST_DATA "/grey-with-profile.jpg", Path("out.jpg")},
      {"an EXIF thumbnail", InvocationOf("dark"), ORLENA_TEST_DATA "/nikon-e950.jpg", Path("out.jpg")},
      {"cut short", InvocationOf("dark"), Path("cut.jpg"), Path("out.jpg")},
      {"missing", InvocationOf("dark"), Path("missing.jpg"), Path("out.jpg")},
      {"PNG in", InvocationOf("dark"), Path("plain.png"), Path("out.jpg")},
      {"PNG out", InvocationOf("dark"), plain, Path("out.png")},
      {"--long-side", resized, plain, Path("out.jpg")},
      // Its 2 x 2 mean reaches into the next row.
      {"Lomo", InvocationOf("lomo"), plain, Path("out.jpg")},
      {"Neon", InvocationOf("neon"), plain, Path("out.jpg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cli::StreamedFile file;
    EXPECT_FALSE(cli::StreamFilter(c.inv, c.input, c.output, &file));
    EXPECT_TRUE(file.bytes.empty());
  }
}

// A photo the stream gives up on is read again the whole-photo way, which
// says what it always said, and nothing twice.
TEST_F(StreamedFilter, APhotoCutShortOrDamagedFailsAsBefore) {
  const std::string whole = Slurp(PlainJpeg("plain.jpg", cv::Size(200, 150)));
  WriteBytes(Path("cut.jpg"), whole.substr(0, whole.size() * 2 / 3));
  // Garbage in the middle of the scan: the decoder warns and goes on.
  std::string damaged = whole;
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 40; ++i) damaged[i] = static_cast<char>(0xA5 ^ i);
  WriteBytes(Path("damaged.jpg"), damaged);

  const ToolRun cut = Tool({"dark", Path("cut.jpg"), Path("out.jpg")});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "orlena-fx: cannot read '" + Path("cut.jpg") +
                         "': the file ends before the photo does: it is incomplete\n");
  EXPECT_FALSE(std::ifstream(Path("out.jpg")).good());

  // Lomo is never streamed: what the whole-photo way prints.
  for (const char* file : {"cut.jpg", "damaged.jpg"}) {
    SCOPED_TRACE(file);
    const ToolRun streamed = Tool({"dark", Path(file), Path("dark.jpg")});
    const ToolRun whole = Tool({"lomo", Path(file), Path("lomo.jpg")});
    EXPECT_EQ(streamed.status, whole.status);
    EXPECT_EQ(streamed.err, whole.err);
  }
}

// Through orlena-fx itself, over the input and into a folder.
TEST_F(StreamedFilter, OrlenaFxWritesTheStreamedFile) {
  MetadataJpeg("photo.jpg", cv::Size(160, 120));
  cli::StreamedFile file;
  ASSERT_TRUE(cli::StreamFilter(InvocationOf("punch"), Path("photo.jpg"), Path("single.jpg"), &file));
  const std::string expected = WholePhotoFile(InvocationOf("punch"), Path("photo.jpg"));

  const ToolRun single = Tool({"punch", Path("photo.jpg"), Path("single.jpg")});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(single.err, "");
  EXPECT_TRUE(SameBytes(Slurp(Path("single.jpg")), expected));

  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  const ToolRun batch = Tool({"punch", "--out-dir", Path("folder"), Path("photo.jpg")});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_TRUE(SameBytes(Slurp(Path("folder/photo.jpg")), expected));

  const ToolRun over = Tool({"punch", Path("photo.jpg"), Path("photo.jpg")});
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_TRUE(SameBytes(Slurp(Path("photo.jpg")), expected));
}

// Every file of the bad-input table, streamed or not: the file the
// whole-photo way gives, and what Lomo, never streamed, says of it.
class StreamedFilterInput : public StreamedFilter,
                            public ::testing::WithParamInterface<testing_support::PhotoFixture> {};

TEST_P(StreamedFilterInput, GivesWhatTheWholePhotoWayGives) {
  const testing_support::PhotoFixture& fixture = GetParam();
  if (fixture.needsNonRoot && testing_support::RanAsUnprivilegedUser()) return;
  const std::string input = testing_support::FixturePath(fixture, dir_);
  fixture.make(input);
  if (fixture.removedAfterChoosing) std::remove(input.c_str());

  const ToolRun streamed = Tool({"light", input, Path("streamed.jpg")});
  const ToolRun lomo = Tool({"lomo", input, Path("lomo.jpg")});
  EXPECT_EQ(streamed.status, lomo.status);
  EXPECT_EQ(streamed.err, lomo.err);
  if (fixture.opens) {
    EXPECT_TRUE(SameBytes(Slurp(Path("streamed.jpg")), WholePhotoFile(InvocationOf("light"), input)));
  }
}

INSTANTIATE_TEST_SUITE_P(, StreamedFilterInput, ::testing::ValuesIn(testing_support::PhotoFixtures()),
                         [](const auto& info) { return testing_support::FixtureTestName(info.param); });

}  // namespace
