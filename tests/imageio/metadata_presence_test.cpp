// The cheap look that decides whether the metadata module is opened: it may
// say "maybe" for a file without metadata, never "none" for one with.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "imageio/metadata_presence.h"
#include "imageio/photo_metadata.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/oriented_photos.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using imageio::MayCarryMetadata;

// Holds MayCarryMetadata against what the Exiv2 library finds. One test walks whole folders and
// checks only the files the look rules out; the other gives a table of files, most of them made on
// the spot, an exact answer each, and compares PhotoMetadata::Read with the library too. The code
// under test gets a file's bytes while the library opens its path, so every sample has to be on
// disk first.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file the library cannot read holds nothing it could keep.
bool Exiv2SeesAny(const std::string& path) {
  try {
    const testing_support::SeenMetadata seen = testing_support::ReadWithExiv2Library(path);
    return !seen.tags.empty() || !seen.iccProfile.empty() || !seen.comment.empty();
  } catch (const std::exception&) {
    // An exception let through would end the test at the first unreadable file and leave the rest
    // of the folder unchecked.
    return false;
  }
}

class MetadataPresence : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array, not
    // a pointer to a literal.
    char pattern[] = "/tmp/orlena-presence-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  std::string dir_;
};

// Every photo the tests know, and every seed of the fuzzer: where the look
// says none, the metadata library finds none either.
TEST_F(MetadataPresence, NeverMissesWhatTheLibraryFinds) {
  int saidNone = 0;
  for (const char* folder : {ORLENA_TEST_DATA, ORLENA_FUZZ_CORPUS}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string path = entry.path().string();
      // A "maybe" is skipped unchecked, since a false alarm is allowed; only a "none" can be wrong
      // here.
      if (MayCarryMetadata(FileBytes(path))) continue;
      ++saidNone;
      EXPECT_FALSE(Exiv2SeesAny(path)) << path;
    }
  }
  // A look that said "maybe" to everything would pass the loop without one check, so at least 11
  // files must be ruled out.
  EXPECT_GT(saidNone, 10) << "the look should rule out the plain photos";
}

TEST_F(MetadataPresence, TableOfFiles) {
  const cv::Mat pixels(24, 32, CV_8UC3, cv::Scalar(40, 120, 200));
  Bytes jpeg, png, bmp, webp, losslessWebp;
  ASSERT_TRUE(cv::imencode(".jpg", pixels, jpeg));
  ASSERT_TRUE(cv::imencode(".webp", pixels, webp));
  // A quality above 100 makes OpenCV write lossless WebP, which stores its pixels in a different
  // kind of chunk.
  ASSERT_TRUE(cv::imencode(".webp", pixels, losslessWebp, {cv::IMWRITE_WEBP_QUALITY, 101}));
  ASSERT_TRUE(cv::imencode(".png", pixels, png));
  ASSERT_TRUE(cv::imencode(".bmp", pixels, bmp));
  // A comment segment right after the start of the image.
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'};
  // The first two bytes are the start-of-image marker, which must stay in front. The comment's
  // length, 7, counts its own two bytes and the five letters, but not the FF FE marker.
  Bytes commented(jpeg.begin(), jpeg.begin() + 2);
  commented.insert(commented.end(), comment.begin(), comment.end());
  commented.insert(commented.end(), jpeg.begin() + 2, jpeg.end());
  const std::string withMetadataJpeg = dir_ + "/metadata.jpg";
  const std::string withMetadataPng = dir_ + "/metadata.png";
  testing_support::WritePhotoWithMetadata(withMetadataJpeg, pixels, 6, testing_support::MonaIccProfile());
  testing_support::WritePhotoWithMetadata(withMetadataPng, pixels, 1, {});
  const std::string withExifWebp = dir_ + "/exif.webp";
  testing_support::WriteOrientedPhoto(withExifWebp, testing_support::OrientedPhotos().front());

  // Files cut short must give "maybe", as what is gone cannot be ruled out. Five bytes of JPEG are
  // the start marker, the next marker and half of its length. Forty bytes of PNG are the signature
  // (8), the whole IHDR chunk (25) and 7 of the 8 bytes that open the next chunk.
  struct Case {
    const char* name;
    std::string path;
    bool may;
  } cases[] = {
      {"a JPEG as the encoder writes it", Write("plain.jpg", jpeg), false},
      {"a PNG as the encoder writes it", Write("plain.png", png), false},
      {"a BMP", Write("plain.bmp", bmp), false},
      {"a WebP as the encoder writes it", Write("plain.webp", webp), false},
      {"a lossless WebP as the encoder writes it", Write("lossless.webp", losslessWebp), false},
      {"a WebP with EXIF", withExifWebp, true},
      {"a JPEG with a comment only", Write("commented.jpg", commented), true},
      {"a JPEG with EXIF, IPTC, XMP and a profile", withMetadataJpeg, true},
      {"a PNG with EXIF, IPTC and XMP", withMetadataPng, true},
      {"a PNG with a colour profile only", std::string(ORLENA_TEST_DATA) + "/srgb-profile.png", true},
      {"a JPEG cut off after its first marker", Write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 5)), true},
      {"a PNG cut off inside a chunk", Write("cut.png", Bytes(png.begin(), png.begin() + 40)), true},
      {"a format the look does not know", Write("photo.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}), true},
  };
  for (const Case& c : cases) {
    const Bytes bytes = FileBytes(c.path);
    // Unlike the folder walk, this fails on a needless "maybe" as well, so a plain file that
    // starts to give one shows up here.
    EXPECT_EQ(MayCarryMetadata(bytes), c.may) << c.name;
    // What the library finds, the program keeps.
    EXPECT_EQ(PhotoMetadata::Read(bytes).Empty(), !Exiv2SeesAny(c.path)) << c.name;
  }
}

}  // namespace
