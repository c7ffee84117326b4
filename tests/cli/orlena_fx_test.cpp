/*
 * Runs orlena-fx as a separate process and holds it to three things: exit status, text on the
 * standard streams, and the files it leaves. Expected pictures are computed in the test process by
 * calling the effect library on the same photo, then compared pixel by pixel with a PNG the
 * program wrote, since PNG loses nothing. Status 2 stands for a wrong command line and status 1
 * for a file or photo that failed, and the failure tests also check that existing files keep their
 * contents. The last test is run once per entry of a shared table of input files.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effect_table/effect_table.h"
#include "effect_table/face_landmarks_effect.h"
#include "effect_table/skin_only.h"
#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "face/face_swap.h"
#include "imageio/image_io.h"
#include "tests/cli/orlena_fx_fixture.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// The macro has to be a string literal, as it is joined to the file name at compile time. The face
// tests rely on what the two photos show: a face is found in the first and none in the second.
const std::string kPhoto = ORLENA_TEST_DATA "/mona.png";
const std::string kOtherPhoto = ORLENA_TEST_DATA "/baboon.jpg";

// Its colour profile is the old HP sRGB one that libpng calls "known
// incorrect", on stderr, every time it reads it.
const std::string kDislikedProfile = ORLENA_TEST_DATA "/srgb-profile.png";

// The PNG `png` (its bytes) with its colour profile chunk replaced by the
// one of `profileSource`'s.
std::string WithProfileOf(const std::string& png, const std::string& profileSource) {
  // Cuts a PNG into whole chunks, starting after its 8-byte signature. A chunk is a 4-byte length,
  // a 4-byte type, the data and a 4-byte checksum, hence 12 bytes more than its length field says.
  auto chunks = [](const std::string& bytes) {
    std::vector<std::string> list;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
      // Without the step through unsigned char, a byte above 127 could turn negative and spoil the
      // sum below.
      const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + i])); };
      // The length is stored with its high byte first. An IHDR chunk starts with 0, 0, 0, 13,
      // which gives 13, so 25 bytes are taken and the next chunk begins at 8 + 25 = 33.
      const std::size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
      list.push_back(bytes.substr(at, 12 + length));
      at += 12 + length;
    }
    return list;
  };
  std::string profile;
  // The type stands at offset 4, after the length. The chunk is kept whole, checksum included, so
  // nothing has to be computed anew when it is put into the other file. A source without the chunk
  // leaves `profile` empty.
  for (const std::string& chunk : chunks(profileSource))
    if (chunk.compare(4, 4, "iCCP") == 0) profile = chunk;
  std::string out = png.substr(0, 8);
  for (const std::string& chunk : chunks(png)) {
    if (chunk.compare(4, 4, "iCCP") == 0) continue;
    out += chunk;
    // PNG wants the profile before the palette and the pixel data, and IHDR must be first, so
    // right behind IHDR is a place that suits every PNG.
    if (chunk.compare(4, 4, "IHDR") == 0) out += profile;
  }
  return out;
}


// `name` is the word given on the command line and `apply` computes the picture expected for it.
// The name also serves as the output's file name in the first test.
struct EffectCase {
  std::string name;
  std::function<cv::Mat(const cv::Mat&)> apply;
};

// Every effect that needs nothing but the photo, with what the window's
// code gives for it.
std::vector<EffectCase> EveryEffect() {
  std::vector<EffectCase> cases = {{"smooth", [](const cv::Mat& photo) {
                                      // SmoothSkin changes its argument, and copying a cv::Mat
                                      // only shares the pixels. The clone keeps the caller's photo
                                      // intact for the effects that follow.
                                      cv::Mat image = photo.clone();
                                      fx::SmoothSkin(image);
                                      return image;
                                    }}};
  // Taken from the program's own table, so a filter added there is covered by these tests without
  // a change here.
  for (const fx::Effect* f : fx::FilterListEffects())
    cases.push_back({f->cliName, [f](const cv::Mat& photo) { return f->run(photo, {}); }});
  // Brush 1 here and tile size 20 below are what the program has to use when no option is given,
  // as the first test passes none.
  cases.push_back({"oil", [](const cv::Mat& photo) { return fx::OilPaint(photo, 1); }});
  cases.push_back({"mosaic", [](const cv::Mat& photo) {
                     cv::Mat tiles;
                     fx::MakeMosaic(photo, tiles, 20);
                     return tiles;
                   }});
  return cases;
}

// Returns an empty string for equal pictures, so a failed EXPECT_EQ prints the reason. A file that
// could not be read is an empty Mat and comes out as a size difference.
std::string Diff(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return "size or type differs";
  // countNonZero takes a single channel only. reshape(1) lays the channels side by side, so a row
  // of 10 three-channel pixels becomes 30 plain values.
  cv::Mat ne = a.reshape(1) != b.reshape(1);
  return cv::countNonZero(ne) == 0 ? "" : "pixels differ";
}

TEST_F(OrlenaFx, EveryEffectWritesTheLibraryResult) {
  std::string error;
  const cv::Mat photo = ReadPhoto(kPhoto, &error);
  ASSERT_FALSE(photo.empty()) << error;
  for (const EffectCase& effect : EveryEffect()) {
    const std::string out = Path(effect.name + ".png");
    ToolRun run = Tool({effect.name, kPhoto, out});
    ASSERT_EQ(run.status, 0) << effect.name << ": " << run.err;
    // IMREAD_UNCHANGED keeps the channels and depth as stored. The default would convert to three
    // 8-bit channels and hide a file written with the wrong type.
    cv::Mat written = cv::imread(out, cv::IMREAD_UNCHANGED);
    EXPECT_EQ(Diff(written, effect.apply(photo)), "") << effect.name;
  }
}

// TIFF and WebP are not read by the program's own codecs but by OpenCV's,
// loaded from the module beside orlena-fx when such a file comes.
TEST_F(OrlenaFx, OtherFormatsStillConvert) {
  const cv::Mat mona = cv::imread(kPhoto, cv::IMREAD_COLOR);
  const struct { const char* in; const char* out; } cases[] = {
      {"mona.tif", "dark.webp"}, {"mona.webp", "dark.tiff"}, {"mona.tif", "dark.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
    ASSERT_TRUE(cv::imwrite(Path(c.in), mona));
    // Without metadata, which the TIFF's tags would add: the codecs' bytes alone.
    ToolRun run = Tool({"dark", Path(c.in), Path(c.out), "--strip"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uchar> expected;
    // Adds the position of the dot to the pointer: in "dark.webp" the dot is at 4, which leaves
    // ".webp", the form imencode wants. The input is read back from the file just written, so a
    // lossy WebP input is compared with what the program really saw.
    ASSERT_TRUE(cv::imencode(c.out + std::string(c.out).rfind('.'), fx::Dark(cv::imread(Path(c.in))), expected));
    EXPECT_TRUE(Slurp(Path(c.out)) == std::string(expected.begin(), expected.end()));
  }
}

TEST_F(OrlenaFx, OilTakesItsBrushSize) {
  std::string error;
  const cv::Mat photo = ReadPhoto(kPhoto, &error);
  ASSERT_FALSE(photo.empty()) << error;
  // Covers both ways to pass the value, as a separate argument and after an equals sign, and both
  // ends of the range, 1 and 8.
  const struct { std::vector<std::string> brushArgs; int brush; } cases[] = {
      {{"--brush", "8"}, 8}, {{"--brush=3"}, 3}, {{"--brush", "1"}, 1}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"oil", kPhoto, Path("oil.png")};
    args.insert(args.end(), c.brushArgs.begin(), c.brushArgs.end());
    ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << c.brush << ": " << run.err;
    EXPECT_EQ(Diff(cv::imread(Path("oil.png"), cv::IMREAD_UNCHANGED), fx::OilPaint(photo, c.brush)), "")
        << c.brush;
  }
}

TEST_F(OrlenaFx, OutputFormatFollowsTheExtensionAndReplacesAnOldFile) {
  // The first bytes of each format tell what was really written, whatever the name says. The
  // upper-case name checks that the case of the extension does not matter.
  const struct { const char* name; std::string magic; } formats[] = {
      {"out.png", "\x89PNG"}, {"out.jpg", "\xFF\xD8\xFF"}, {"OUT.JPEG", "\xFF\xD8\xFF"}, {"out.bmp", "BM"},
  };
  for (const auto& f : formats) {
    // The temporary stream is closed at the end of the statement, so the old contents are on disk
    // before the program starts.
    std::ofstream(Path(f.name)) << "old contents";
    ToolRun run = Tool({"dark", kPhoto, Path(f.name)});
    ASSERT_EQ(run.status, 0) << f.name << ": " << run.err;
    EXPECT_EQ(Slurp(Path(f.name)).substr(0, f.magic.size()), f.magic) << f.name;
  }
  // Besides the four outputs nothing may remain, such as a temporary file. The names sort by byte
  // value, which puts upper case first.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"OUT.JPEG", "out.bmp", "out.jpg", "out.png"}));
}

TEST_F(OrlenaFx, HelpListsEveryEffect) {
  ToolRun run = Tool({"--help"});
  EXPECT_EQ(run.status, 0);
  // The line break and two spaces before the name and the space after it make this match an entry
  // of the list, not a mention in running text or the start of a longer name.
  for (const EffectCase& effect : EveryEffect())
    EXPECT_NE(run.out.find("\n  " + effect.name + " "), std::string::npos) << effect.name;
  for (const char* name : {"rotate-left", "rotate-right", "flip", "crop"})
    EXPECT_NE(run.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
  for (const char* option : {"--rect X,Y,W,H", "--long-side N"})
    EXPECT_NE(run.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  // The brush sizes that are taken, not a range that then refuses 9.
  const std::size_t brush = run.out.find("\n  --brush N ");
  ASSERT_NE(brush, std::string::npos) << run.out;
  // Looks at the --brush line alone. `brush` is the position of the line break in front of it, so
  // the search for the line's end starts one further on.
  EXPECT_NE(run.out.substr(brush, run.out.find('\n', brush + 1) - brush).find("whole number from 1 to 8"),
            std::string::npos)
      << run.out;
  // Help is given even though INPUT and OUTPUT are absent, which would otherwise be a usage error.
  EXPECT_EQ(Tool({"lomo", "--help"}).status, 0);
}

TEST_F(OrlenaFx, VersionIsTheProjectVersion) {
  // The switch works alone, after an effect that has no files, and ahead of --help, where only the
  // version may be printed.
  const std::vector<std::string> forms[] = {{"--version"}, {"lomo", "--version"}, {"--version", "--help"}};
  for (const auto& args : forms) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out, "orlena-fx " ORLENA_VERSION "\n") << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }
}

TEST_F(OrlenaFx, UnknownEffectListsTheValidNames) {
  ToolRun run = Tool({"blur", kPhoto, Path("out.png")});
  EXPECT_EQ(run.status, 2);
  const std::string lead = "orlena-fx: unknown effect 'blur'; the effects are ";
  ASSERT_EQ(run.err.rfind(lead, 0), 0u) << run.err;
  // The names run from the end of the lead to the first line break. The assertion above has to
  // come first, since with another message these positions would mean nothing.
  const std::string listed = run.err.substr(lead.size(), run.err.find('\n') - lead.size());
  std::vector<std::string> names;
  for (const EffectCase& effect : EveryEffect()) names.push_back(effect.name);
  // The comparison is on the whole text, so order counts: the photo-only effects come first in the
  // order of EveryEffect, then these five.
  names.insert(names.end(), {"faceswap", "rotate-left", "rotate-right", "flip", "crop"});
  std::string expected;
  for (const std::string& name : names) expected += (expected.empty() ? "" : ", ") + name;
  EXPECT_EQ(listed, expected);
}

TEST_F(OrlenaFx, UsageErrorsExitWith2AndTouchNothing) {
  const std::string out = Path("out.png");
  // `says` is a part of the message that tells one mistake from another. The faceswap case with
  // --brush also passes a donor, so that the missing donor cannot be what is reported.
  const struct { std::vector<std::string> args; std::string says; } cases[] = {
      {{}, "no effect given"},
      {{"blur", kPhoto, out}, "unknown effect 'blur'"},
      {{"lomo"}, "INPUT and OUTPUT are needed"},
      {{"lomo", kPhoto}, "INPUT and OUTPUT are needed"},
      {{"lomo", kPhoto, out, Path("third.png")}, "too many file names"},
      {{"lomo", kPhoto, out, "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"lomo", kPhoto, out, "--brush", "3"}, "effect 'lomo' takes no --brush"},
      {{"mosaic", kPhoto, out, "--brush", "3"}, "effect 'mosaic' takes no --brush"},
      {{"oil", kPhoto, out, "--brush", "9"}, "--brush for 'oil' is 1 to 8, not 9"},
      {{"oil", kPhoto, out, "--brush", "0"}, "--brush for 'oil' is 1 to 8, not 0"},
      {{"oil", kPhoto, out, "--brush", "-3"}, "--brush for 'oil' is 1 to 8, not -3"},
      {{"oil", kPhoto, out, "--brush", "2.5"}, "--brush needs a whole number, not '2.5'"},
      {{"oil", kPhoto, out, "--brush=eight"}, "--brush needs a whole number, not 'eight'"},
      {{"smooth", kPhoto, out, "--donor", kOtherPhoto}, "effect 'smooth' takes no --donor"},
      {{"faceswap", kPhoto, out}, "effect 'faceswap' needs --donor PATH"},
      {{"faceswap", kPhoto, out, "--brush", "3", "--donor", kPhoto}, "effect 'faceswap' takes no --brush"},
      {{"lomo", kPhoto, out, "--brush"}, "--brush needs a value"},
      {{"lomo", "--out-dir"}, "--out-dir needs a value"},
      {{"lomo", "--out-dir", "", kPhoto}, "--out-dir needs a value"},
      {{"lomo", "--out-dir", "."}, "no INPUT given"},
      {{"lomo", "--out-dir", ".", "--out-dir", ".", kPhoto}, "--out-dir given twice"},
      {{"lomo", "--strip=yes", kPhoto, out}, "--strip takes no value"},
      {{"lomo", kPhoto, out, "--skin-only"}, "effect 'lomo' takes no --skin-only"},
      {{"smooth", "--skin-only", kPhoto, out, "--skin-only"}, "--skin-only given twice"},
      {{"smooth", "--skin-only=yes", kPhoto, out}, "--skin-only takes no value"},
      {{"smooth", "--skin-only", kPhoto, out, "--brush", "3"}, "effect 'smooth' takes no --brush"},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << "\n" << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << shown;
    EXPECT_TRUE(run.out.empty()) << shown;
    // All cases share one scratch folder that starts empty, so a file made by an earlier case
    // would show up here as well.
    EXPECT_TRUE(Listing().empty()) << shown;
  }
}

TEST_F(OrlenaFx, UnreadableInputExitsWith1AndKeepsTheOutput) {
  fs::create_directory(Path("folder.png"));
  // Opening the stream already creates the file; as nothing is written, it has zero bytes.
  std::ofstream(Path("empty.png")).flush();
  std::ofstream(Path("text.png")) << "this is not a picture";
  std::ofstream(Path("out.png")) << "previous result";
  const std::string cases[] = {Path("missing.png"), Path("folder.png"), Path("empty.png"), Path("text.png")};
  for (const std::string& input : cases) {
    ToolRun run = Tool({"neon", input, Path("out.png")});
    EXPECT_EQ(run.status, 1) << input;
    // The prefix stops before the reason, which differs between the cases. Counting exactly one
    // line also catches a message that is printed twice.
    EXPECT_EQ(CountLines(run.err, "orlena-fx: cannot read '" + input + "': "), 1) << run.err;
    EXPECT_EQ(Slurp(Path("out.png")), "previous result");
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"empty.png", "folder.png", "out.png", "text.png"}));
}

TEST_F(OrlenaFx, UnreadableForLackOfPermission) {
  // Root can read a file whatever its mode, so the check means something only for an ordinary
  // user. When the helper returns true, the rest is not run in this process.
  if (testing_support::RanAsUnprivilegedUser()) return;
  std::ofstream(Path("locked.png")) << Slurp(kPhoto);
  fs::permissions(Path("locked.png"), fs::perms::none);
  ToolRun run = Tool({"neon", Path("locked.png"), Path("out.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read '" + Path("locked.png") + "'"), std::string::npos) << run.err;
}

TEST_F(OrlenaFx, UnwritableOutputExitsWith1AndKeepsTheOldFile) {
  std::ofstream(Path("old.xyz")) << "keep me";
  std::ofstream(Path("old.png")) << "keep me too";
  fs::create_directory(Path("folder.png"));
  // The input is good in every case, so only the output can be the cause. A limit of 0 leaves the
  // file size uncapped; 1024 lets the write begin and then stops it.
  const struct { std::string output; rlim_t fileLimit; } cases[] = {
      {Path("old.xyz"), 0},              // no encoder for the extension
      {Path("no-extension"), 0},         // no format at all
      {Path("missing/out.png"), 0},      // folder does not exist
      {Path("folder.png"), 0},           // a folder stands there
      {Path("old.png"), 1024},           // the write itself fails half way
  };
  // Taken once all the files are in place. A run may neither add a name, such as a half-written
  // temporary file, nor remove one.
  const auto before = Listing();
  for (const auto& c : cases) {
    ToolRun run = Tool({"relief", kPhoto, c.output}, c.fileLimit);
    EXPECT_EQ(run.status, 1) << c.output << ": " << run.err;
    EXPECT_EQ(CountLines(run.err, "orlena-fx: cannot write '" + c.output + "': "), 1) << run.err;
    EXPECT_EQ(Listing(), before) << c.output << ": something was left behind";
  }
  EXPECT_EQ(Slurp(Path("old.xyz")), "keep me");
  EXPECT_EQ(Slurp(Path("old.png")), "keep me too");
}

TEST_F(OrlenaFx, UnwritableForLackOfPermission) {
  if (testing_support::RanAsUnprivilegedUser()) return;
  fs::create_directory(Path("locked"));
  std::ofstream(Path("locked/out.png")) << "keep me";
  // The folder can still be entered and listed, but no entry can be created, renamed or deleted in
  // it. The file inside keeps its own write permission.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  ToolRun run = Tool({"relief", kPhoto, Path("locked/out.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Slurp(Path("locked/out.png")), "keep me");
  // TearDown gives rights back to the top scratch folder only, so this one has to be unlocked here
  // or its contents could not be deleted.
  fs::permissions(Path("locked"), fs::perms::owner_all);

  // A read-only file in a folder that can be written: renaming over it
  // would work, but the file was protected for a reason.
  std::ofstream(Path("protected.png")) << "keep me too";
  fs::permissions(Path("protected.png"), fs::perms::owner_read);
  run = Tool({"relief", kPhoto, Path("protected.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write '" + Path("protected.png") + "': the file is read-only"), std::string::npos)
      << run.err;
  EXPECT_EQ(Slurp(Path("protected.png")), "keep me too");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"locked", "protected.png"}));
}

TEST_F(OrlenaFx, BatchSkipsABadInputAndWritesTheOthers) {
  fs::create_directory(Path("out"));
  std::ofstream(Path("broken.jpg")) << "not a jpeg";
  // The bad file stands in the middle, so the run has to go on after a failure to reach the last
  // photo.
  const std::vector<std::string> inputs = {kPhoto, Path("broken.jpg"), kOtherPhoto};
  std::vector<std::string> args = {"punch", "--out-dir", Path("out")};
  args.insert(args.end(), inputs.begin(), inputs.end());

  ToolRun run = Tool(args);
  // One failed input is enough for status 1, even though the other two are written.
  EXPECT_EQ(run.status, 1);
  // There is a numbered line for each input, good or bad, counted from 1, so the broken second of
  // three shows as [2/3].
  EXPECT_EQ(CountLines(run.err, "orlena-fx: ["), 3) << run.err;
  EXPECT_EQ(CountLines(run.err, "orlena-fx: [2/3] cannot read '" + Path("broken.jpg") + "': "), 1) << run.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(Path("out"))) written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  // An output takes the file name of its input, and with it the format: one becomes a JPEG and the
  // other a PNG.
  EXPECT_EQ(written, (std::vector<std::string>{"baboon.jpg", "mona.png"}));

  // A lossless output equals the library's result; the JPEG is only decodable.
  std::string error;
  EXPECT_EQ(Diff(cv::imread(Path("out/mona.png"), cv::IMREAD_UNCHANGED), fx::Punch(ReadPhoto(kPhoto, &error))), "");
  EXPECT_FALSE(cv::imread(Path("out/baboon.jpg")).empty());
}

TEST_F(OrlenaFx, BatchWithAllGoodInputsSucceeds) {
  fs::create_directory(Path("out"));
  // The slash at the end of the folder's name must make no difference.
  ToolRun run = Tool({"sketch", "--out-dir", Path("out") + "/", kPhoto, kOtherPhoto});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountLines(run.err, "orlena-fx: ["), 2) << run.err;
  EXPECT_TRUE(fs::exists(Path("out/mona.png")));
  EXPECT_TRUE(fs::exists(Path("out/baboon.jpg")));
}

TEST_F(OrlenaFx, BatchFailures) {
  fs::create_directory(Path("out"));
  // Two inputs of one name would overwrite each other: the second is refused.
  fs::create_directory(Path("copy"));
  // Same file name but another folder, so both inputs would end up as out/mona.png.
  fs::copy_file(kPhoto, Path("copy/mona.png"));
  ToolRun run = Tool({"dark", "--out-dir", Path("out"), kPhoto, Path("copy/mona.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err, "orlena-fx: [2/2] skipped '" + Path("copy/mona.png") + "'"), 1) << run.err;
  std::string error;
  // The first input is still written in full; refusing the second neither stops nor spoils it.
  EXPECT_EQ(Diff(cv::imread(Path("out/mona.png"), cv::IMREAD_UNCHANGED), fx::Dark(ReadPhoto(kPhoto, &error))), "");

  // No folder to write into.
  run = Tool({"dark", "--out-dir", Path("nowhere"), kPhoto});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write into '" + Path("nowhere") + "'"), std::string::npos) << run.err;
  // The program must refuse a missing folder and not create it.
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(OrlenaFx, FaceSwapPutsTheDonorsFaceIntoTheTarget) {
  const std::string astronaut = ORLENA_TEST_DATA "/astronaut.png";
  std::string error;
  const cv::Mat target = ReadPhoto(astronaut, &error);
  ASSERT_FALSE(target.empty()) << error;
  // Takes the library's progress text, which this test does not look at.
  std::ostringstream progress;
  const face::FaceSwapOutcome expected =
      face::SwapFaceFromFile(target, kPhoto, face::LandmarkModelPath(), progress);
  // Must hold before expected.image is used below, as the picture is of use only after a swap that
  // worked.
  ASSERT_EQ(expected.kind, face::FaceSwapOutcome::Swapped) << expected.message;

  ToolRun run = Tool({"faceswap", astronaut, Path("swapped.png"), "--donor", kPhoto});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Diff(cv::imread(Path("swapped.png"), cv::IMREAD_UNCHANGED), expected.image), "");
}

// The switch may stand anywhere; a photo without a face is refused in the
// face swap's words, and nothing is written.
TEST_F(OrlenaFx, SkinOnlySmoothsTheFacesSkinAndRefusesAFacelessPhoto) {
  const std::string astronaut = ORLENA_TEST_DATA "/astronaut.png";
  std::string error;
  const cv::Mat photo = ReadPhoto(astronaut, &error);
  ASSERT_FALSE(photo.empty()) << error;
  // Landmarks are found on the same photo the program gets, so an equal picture means that both
  // the detection and the smoothing agree.
  const cv::Mat expected = fx::SmoothedSkinOnly(photo, fx::LandmarksOrRefusal(photo));
  for (const auto& args : {std::vector<std::string>{"smooth", "--skin-only", astronaut, Path("a.png")},
                           std::vector<std::string>{"--skin-only", "smooth", astronaut, Path("a.png")}}) {
    ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Diff(cv::imread(Path("a.png"), cv::IMREAD_UNCHANGED), expected), "");
    // Both orders write to the same name. Without the removal, the second could pass on the
    // picture left by the first.
    fs::remove(Path("a.png"));
  }
  ToolRun refused = Tool({"smooth", "--skin-only", kOtherPhoto, Path("b.png")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("smooth failed on '" + std::string(kOtherPhoto) + "': Please open a photo which has a face!"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(Path("b.png")));
}

TEST_F(OrlenaFx, FaceSwapFailuresExitWith1AndWriteNothing) {
  const std::string astronaut = ORLENA_TEST_DATA "/astronaut.png";
  std::ofstream(Path("notes.jpg")) << "not a photo";
  // The message names the photo at fault: the faceless one may be the donor.
  const struct { std::string target, donor, says; } cases[] = {
      {kOtherPhoto, kPhoto,
       "faceswap failed on '" + std::string(kOtherPhoto) + "': Please open a photo which has a face!"},
      {astronaut, kOtherPhoto,
       "faceswap failed on '" + std::string(kOtherPhoto) + "': Please open a photo which has a face!"},
      {astronaut, Path("notes.jpg"), "\"" + Path("notes.jpg") + "\" cannot be read"},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool({"faceswap", c.target, Path("out.png"), "--donor", c.donor});
    EXPECT_EQ(run.status, 1) << c.target << " <- " << c.donor;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // No case may create the file, so one check on the shared name serves all three.
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
}

// libpng's complaint about a colour profile that OpenCV never applies is
// noise: a photo that reads well leaves stderr empty, as input, as the
// face swap's donor and as its target.
TEST_F(OrlenaFx, AColourProfileLibpngDislikesLeavesStderrEmpty) {
  const std::string astronaut = ORLENA_TEST_DATA "/astronaut.png";
  const std::string profiled = Path("profiled.png");
  // A photo with a face is needed for the two swaps, so the profile is moved into a copy of
  // kPhoto. Binary mode keeps the bytes as they are.
  std::ofstream(profiled, std::ios::binary) << WithProfileOf(Slurp(kPhoto), Slurp(kDislikedProfile));
  const std::vector<std::string> runs[] = {
      {"dark", kDislikedProfile, Path("small.png")},
      {"sketch", profiled, Path("sketch.png")},
      {"faceswap", astronaut, Path("swapped.png"), "--donor", profiled},
      {"faceswap", profiled, Path("swapped.png"), "--donor", astronaut},
  };
  for (const auto& args : runs) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1];
    // Standard error must be wholly empty, not just free of the profile complaint, so any other
    // message on a successful run fails here too.
    EXPECT_EQ(run.err, "") << args[0] << " " << args[1];
  }
  // Leaving the profile out changed no pixel.
  std::string error;
  // The input was the copy with the foreign profile, while the expected picture is made from the
  // plain photo. They can match only if the profile has no effect on the pixels.
  EXPECT_EQ(Diff(cv::imread(Path("sketch.png"), cv::IMREAD_UNCHANGED), fx::Sketch(ReadPhoto(kPhoto, &error))), "");
}

// The bad-input table, as orlena-fx inputs: a failed read is one line on
// standard error naming the file and the reason, with status 1, and the
// output's old contents stay.
class OrlenaFxInput : public OrlenaFx,
                      public ::testing::WithParamInterface<testing_support::PhotoFixture> {};

TEST_P(OrlenaFxInput, ReadsOrRefusesCleanly) {
  const testing_support::PhotoFixture& fixture = GetParam();
  // Only the entries that depend on file permissions need an ordinary user; the others run under
  // any account.
  if (fixture.needsNonRoot && testing_support::RanAsUnprivilegedUser()) return;
  const std::string input = testing_support::FixturePath(fixture, dir_);
  fixture.make(input);
  // Some entries stand for a file that is gone by the time it is opened. It is made first and then
  // removed, so the path is the one the entry would have had.
  if (fixture.removedAfterChoosing) fs::remove(input);
  std::ofstream(Path("out.png")) << "previous result";
  // Taken after the input is made or removed and the old output is written, so a later difference
  // can only come from the run.
  const auto before = testing_support::FolderContents(dir_);

  ToolRun run = Tool({"sketch", input, Path("out.png")});
  if (fixture.opens) {
    EXPECT_EQ(run.status, 0) << run.err;
    // The table gives a size and no pixels, so that is all that is compared. If the old text were
    // still in out.png, imread would return an empty picture and the sizes would differ.
    EXPECT_EQ(cv::imread(Path("out.png"), cv::IMREAD_UNCHANGED).size(), fixture.size);
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err, "orlena-fx: cannot read '" + input + "': "), 1) << run.err;
    EXPECT_NE(run.err.find(fixture.reason), std::string::npos) << run.err;
    // Covers the input and the old output together, where a check of out.png alone would miss a
    // stray file.
    EXPECT_TRUE(testing_support::FolderContents(dir_) == before) << "a file was changed or left behind";
  }
}

// The empty first argument leaves the test names without a prefix. The names made by the lambda
// must be unique and hold only letters, digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(, OrlenaFxInput, ::testing::ValuesIn(testing_support::PhotoFixtures()),
                         [](const auto& info) { return testing_support::FixtureTestName(info.param); });

}  // namespace
