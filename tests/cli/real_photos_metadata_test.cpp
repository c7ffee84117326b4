// Real photos from the test suites of metadata libraries (tests/data/README.md)
// through orlena-fx: what exiftool reads in the source it must read alike in
// the output, group by group, and what cannot be kept as it was is said on
// stderr.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/shell_command.h"

namespace {

using testing_support::Quoted;
using testing_support::RunCommand;

struct RealPhotoCase {
  const char* what;
  const char* source;  // in tests/data
  const char* output;
  // exiftool's groups (family 0, or family 0:1 as "EXIF:ExifIFD") that
  // must read alike.
  std::vector<const char*> groups;
  const char* warning;  // what stderr says of the metadata; "" for nothing
};

const RealPhotoCase kCases[] = {
    {"UnparsedXmpToJpeg", "reagan-unparsed-xmp.jpg", "out.jpg", {"XMP", "EXIF:IFD0", "EXIF:ExifIFD", "JFIF"},
     "its XMP cannot be read (XMP Toolkit error 203: Duplicate property"},
    {"UnparsedXmpToPng", "reagan-unparsed-xmp.jpg", "out.png", {"XMP", "EXIF:ExifIFD"},
     "its XMP cannot be read (XMP Toolkit error 203: Duplicate property"},
    {"UnparsedXmpToWebp", "reagan-unparsed-xmp.jpg", "out.webp", {"XMP", "EXIF:ExifIFD"},
     "its XMP cannot be read (XMP Toolkit error 203: Duplicate property"},
    {"CutExifToPng", "reagan-cut-exif.png", "out.png", {"ICC_Profile", "XMP", "IPTC"},
     "its EXIF cannot be read (Failed to read image data) and is left out"},
    {"CutExifToJpeg", "reagan-cut-exif.png", "out.jpg", {"ICC_Profile", "XMP", "IPTC"},
     "its EXIF cannot be read (Failed to read image data) and is left out"},
    {"CutExifInJpeg", "nikon-e950-cut-exif.jpg", "out.jpg", {"EXIF:IFD0", "JFIF"},
     "its EXIF is damaged (Directory Image: Next pointer is out of bounds; ignored.) and only what can be read of it "
     "is kept"},
    {"PhotoshopResourcesToJpeg", "reagan-photoshop.jpg", "out.jpg",
     {"Photoshop", "IPTC", "ICC_Profile", "EXIF:ExifIFD", "EXIF:GPS"}, ""},
    // IPTC as stored: Exiv2 would write a time without its zone anew, and
    // lose the IPTC of a second APP13 segment.
    {"IptcTimeWithoutZone", "iptc-time-without-zone.jpg", "out.jpg", {"IPTC"}, ""},
    {"IptcInSecondApp13", "iptc-in-second-app13.jpg", "out.jpg", {"IPTC"}, ""},
    {"CanonMakerNotes", "canon-powershot-s40.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD", "JFIF"}, ""},
    {"NikonMakerNotes", "nikon-e950.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"OlympusMakerNotes", "olympus-c8080wz.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"FujifilmMakerNotes", "fujifilm-finepix-s2pro.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"PanasonicMakerNotes", "panasonic-dmc-fz5.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    // (exiftool reads no tags in this camera's maker notes; their bytes are
    // checked below.)
    {"SonyExif", "sony-dsc-w7.jpg", "out.jpg", {"EXIF:IFD0", "EXIF:ExifIFD"}, ""},
    {"SigmaMakerNotes", "sigma-d10.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"PentaxMakerNotes", "pentax-k70.jpg", "out.jpg", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"CanonMakerNotesToPng", "canon-powershot-s40.jpg", "out.png", {"MakerNotes", "EXIF:ExifIFD"}, ""},
    {"PentaxMakerNotesToPng", "pentax-k70.jpg", "out.png", {"MakerNotes", "EXIF:ExifIFD"}, ""},
};

void PrintTo(const RealPhotoCase& c, std::ostream* os) { *os << c.what; }

// What tells the truth about the written pixels, not the source's, and the
// name of the program that wrote the XMP.
bool Adjusted(const std::string& name) {
  for (const char* adjusted : {"Orientation", "ImageWidth", "ImageHeight", "ExifImageWidth", "ExifImageHeight",
                               "XMPToolkit", "ThumbnailOffset", "ThumbnailLength", "ThumbnailImage"}) {
    if (name == adjusted) return true;
  }
  return false;
}

// Tag name to its values (numbers as numbers) in one group as exiftool
// reads it; a value given twice counts once, as Exiv2 keeps it.
std::map<std::string, std::set<std::string>> ExiftoolGroup(const std::string& path, const std::string& group) {
  std::istringstream lines(RunCommand("exiftool -a -n -S -'" + group + ":all' " + Quoted(path) + " 2>/dev/null", false));
  std::map<std::string, std::set<std::string>> tags;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    if (!Adjusted(name)) tags[name].insert(line.substr(colon + 2));
  }
  return tags;
}

class RealPhotosMetadata : public OrlenaFx, public ::testing::WithParamInterface<RealPhotoCase> {};

TEST_P(RealPhotosMetadata, ReadAlikeByExiftool) {
  const RealPhotoCase& c = GetParam();
  const std::string source = std::string(ORLENA_TEST_DATA "/") + c.source;
  const ToolRun run = Tool({"dark", source, Path(c.output)});
  ASSERT_EQ(run.status, 0) << run.err;
  if (*c.warning) {
    EXPECT_EQ(CountLines(run.err, "orlena-fx: the metadata of '" + source + "' goes into '" + Path(c.output) +
                                      "' in part: " + c.warning),
              1)
        << run.err;
  }
  EXPECT_EQ(CountLines(run.err, "orlena-fx: "), *c.warning ? 1 : 0) << run.err;
  for (const char* group : c.groups) {
    SCOPED_TRACE(group);
    const auto before = ExiftoolGroup(source, group);
    const auto after = ExiftoolGroup(Path(c.output), group);
    ASSERT_FALSE(before.empty()) << "the source has no such group";
    for (const auto& [name, value] : before) {
      const auto it = after.find(name);
      if (it == after.end()) {
        ADD_FAILURE() << name << " is lost";
      } else {
        EXPECT_TRUE(it->second == value) << name << " has changed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RealPhotosMetadata, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// A packet Exiv2 cannot parse goes out byte for byte.
TEST_F(OrlenaFx, UnparsedXmpIsWrittenBackAsItWas) {
  const std::string source = ORLENA_TEST_DATA "/reagan-unparsed-xmp.jpg";
  const std::string packet = RunCommand("exiftool -b -XMP " + Quoted(source), true);
  ASSERT_GT(packet.size(), 1000u);
  for (const char* output : {"out.jpg", "out.png", "out.webp"}) {
    ASSERT_EQ(Tool({"dark", source, Path(output)}).status, 0) << output;
    EXPECT_TRUE(RunCommand("exiftool -b -XMP " + Quoted(Path(output)), true) == packet) << output;
  }
}

// What can be read of an EXIF block cut short is written anew, whole: no
// reader finds the output's EXIF broken.
TEST_F(OrlenaFx, CutExifIsWrittenAnewWhole) {
  const std::string source = ORLENA_TEST_DATA "/nikon-e950-cut-exif.jpg";
  const std::string warnings = "exiftool -a -S -Warning ";
  ASSERT_NE(RunCommand(warnings + Quoted(source), true), "");
  ASSERT_EQ(Tool({"dark", source, Path("out.jpg")}).status, 0);
  EXPECT_EQ(RunCommand(warnings + Quoted(Path("out.jpg")), true), "");
  EXPECT_EQ(RunCommand("exiftool -S -Make -Model " + Quoted(Path("out.jpg")), true), "Make: NIKON\nModel: E950\n");
}

// A grey photo's grey profile stays with a grey result in every format
// that holds a profile, grey with alpha included; a colour result gets
// none, as it would not fit (TIFF writes grey with alpha as colour).
TEST_F(OrlenaFx, GreyProfileStaysWithAGreyPicture) {
  const struct {
    const char* source;
    std::vector<const char*> grey, colour;
  } kPhotos[] = {
      {"grey-with-profile.jpg", {"grey.jpg", "grey.png", "grey.tif"}, {}},
      {"grey-alpha-with-profile.png", {"grey.png", "grey.jpg"}, {"colour-alpha.tif"}},
  };
  for (const auto& photo : kPhotos) {
    SCOPED_TRACE(photo.source);
    const std::string source = std::string(ORLENA_TEST_DATA "/") + photo.source;
    const std::string profile = RunCommand("exiftool -b -ICC_Profile " + Quoted(source), true);
    ASSERT_EQ(RunCommand("exiftool -S -ColorSpaceData " + Quoted(source), true), "ColorSpaceData: GRAY\n");
    for (const char* output : photo.grey) {
      SCOPED_TRACE(output);
      ASSERT_EQ(Tool({"sketch", source, Path(output)}).status, 0);
      EXPECT_TRUE(RunCommand("exiftool -b -ICC_Profile " + Quoted(Path(output)), true) == profile);
    }
    for (const char* output : photo.colour) {
      SCOPED_TRACE(output);
      ASSERT_EQ(Tool({"sketch", source, Path(output)}).status, 0);
      EXPECT_EQ(RunCommand("exiftool -b -ICC_Profile " + Quoted(Path(output)), false), "");
    }
    ASSERT_EQ(Tool({"nostalgic", source, Path("colour.jpg")}).status, 0);
    EXPECT_EQ(RunCommand("exiftool -b -ICC_Profile " + Quoted(Path("colour.jpg")), false), "");
  }
}

// A PNG's gAMA and sRGB chunks say how its samples map to colours; the edit
// keeps the photo's colour space, so a PNG written from it keeps them (a
// linear photo without its gAMA would look darker).
TEST_F(OrlenaFx, PngColourChunksStayWithThePicture) {
  const struct {
    const char* source;
    const char* tag;
  } kPhotos[] = {{"linear-gamma-16bit.png", "Gamma: 1\n"}, {"grey-srgb-chunk.png", "SRGBRendering: 3\n"}};
  for (const auto& photo : kPhotos) {
    SCOPED_TRACE(photo.source);
    const std::string source = std::string(ORLENA_TEST_DATA "/") + photo.source;
    const std::string read = "exiftool -n -S -PNG:Gamma -PNG:SRGBRendering ";
    ASSERT_EQ(RunCommand(read + Quoted(source), true), photo.tag);
    ASSERT_EQ(Tool({"dark", source, Path("out.png")}).status, 0);
    EXPECT_EQ(RunCommand(read + Quoted(Path("out.png")), true), photo.tag);
    EXPECT_EQ(RunCommand("exiftool -S -Warning " + Quoted(Path("out.png")), false), "");
  }
}

// A camera's maker notes come back as the camera wrote them, byte for byte:
// their offsets may point anywhere in the EXIF block, so the block is
// updated where it stands rather than laid out anew. The values that went
// wrong when it was laid out anew are pinned by name.
TEST_F(OrlenaFx, MakerNotesComeBackByteForByte) {
  const std::vector<const char*> cameras = {"canon-powershot-s40.jpg", "nikon-e950.jpg", "olympus-c8080wz.jpg",
                                            "fujifilm-finepix-s2pro.jpg", "panasonic-dmc-fz5.jpg", "sony-dsc-w7.jpg",
                                            "sigma-d10.jpg", "pentax-k70.jpg"};
  for (const char* camera : cameras) {
    SCOPED_TRACE(camera);
    const std::string source = std::string(ORLENA_TEST_DATA "/") + camera;
    const std::string notes = RunCommand("exiftool -b -MakerNotes " + Quoted(source), true);
    ASSERT_GT(notes.size(), 100u);
    ASSERT_EQ(Tool({"dark", source, Path("out.jpg")}).status, 0);
    EXPECT_TRUE(RunCommand("exiftool -b -MakerNotes " + Quoted(Path("out.jpg")), true) == notes);
  }
  const std::string macro = "exiftool -Canon:MacroMode -S ";
  const std::string canon = RunCommand(macro + Quoted(ORLENA_TEST_DATA "/canon-powershot-s40.jpg"), true);
  ASSERT_EQ(canon, "MacroMode: Normal\n");
  ASSERT_EQ(Tool({"dark", ORLENA_TEST_DATA "/canon-powershot-s40.jpg", Path("canon.jpg")}).status, 0);
  EXPECT_EQ(RunCommand(macro + Quoted(Path("canon.jpg")), true), canon);
  const std::string matrices = "exiftool -Pentax:ColorMatrixA2 -Pentax:ColorMatrixB2 -S ";
  const std::string pentax = RunCommand(matrices + Quoted(ORLENA_TEST_DATA "/pentax-k70.jpg"), true);
  ASSERT_EQ(pentax, "ColorMatrixA2: 5857 2334 0 0 8192 0 0 335 7856\n"
                    "ColorMatrixB2: 13952 -4416 -1344 -1472 13792 -4128 128 -2816 10880\n");
  ASSERT_EQ(Tool({"dark", ORLENA_TEST_DATA "/pentax-k70.jpg", Path("pentax.jpg")}).status, 0);
  EXPECT_EQ(RunCommand(matrices + Quoted(Path("pentax.jpg")), true), pentax);
}

}  // namespace

// A JPEG's pixel density is kept whether or not the photo carries other
// metadata; JFIF's unit 2 is dots per centimetre.
TEST_F(OrlenaFx, JfifDensityIsKeptWithoutOtherMetadata) {
  const std::string source = Path("dense.jpg");
  RunCommand("convert " + Quoted(ORLENA_TEST_DATA "/baboon.jpg") + " -strip -units PixelsPerCentimeter -density 118x59 " +
                 Quoted(source),
             true);
  ASSERT_EQ(Tool({"dark", source, Path("out.jpg")}).status, 0);
  const std::string density = "exiftool -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -n -S ";
  EXPECT_EQ(RunCommand(density + Quoted(Path("out.jpg")), true), "ResolutionUnit: 2\nXResolution: 118\nYResolution: 59\n");
}
