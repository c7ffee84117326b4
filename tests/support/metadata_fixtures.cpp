/*
 * Makes photos that carry a known set of metadata, damages one on purpose, and checks what other
 * readers find in a saved copy. The writer stores the tags of kKeptTags, a comment, a thumbnail
 * and optionally a colour profile beside the pixels. The two Exiv2 readers each fill a
 * SeenMetadata, one through the library and one by parsing the command line tool's output.
 * ExpectKept then compares that result with the same kKeptTags and kComment, so writer and check
 * cannot drift apart. The PNG helpers edit chunks byte by byte and must recompute the CRC after
 * each change.
 */
#include "tests/support/metadata_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/shell_command.h"

namespace testing_support {

const std::map<std::string, std::string> kKeptTags = {
    {"Exif.Image.Make", "Corvid"},
    {"Exif.Image.Model", "Orlena One"},
    {"Exif.Image.Artist", "Ann Author"},
    {"Exif.Image.Copyright", "Ann Author 2024"},
    {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2999/100"},
    {"Exif.GPSInfo.GPSLongitudeRef", "E"},
    {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 4000/100"},
    {"Iptc.Application2.Byline", "Ann Author"},
    {"Iptc.Application2.City", "Lyon"},
    {"Xmp.photoshop.City", "Lyon"},
    {"Xmp.xmp.CreatorTool", "Corvid Orlena One"},
};

const std::string kComment = "taken on the bridge";

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The CRC that PNG uses, taken bit by bit. In a chunk it covers the type and the data, but not the
// length field.
std::uint32_t Crc32(const unsigned char* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The caller must make sure that four bytes are there from `at` on.
std::uint32_t BigEndian32(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The standard output of `command`: exiv2 and convert say "no such data"
// with their exit status.
std::string Run(const std::string& command) { return RunCommand(command, false); }

// The temporary stream is closed at the end of the statement, so the file is complete when Exiv2
// opens it next.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Exiv2 0.27 names a PNG's profile chunk as the file named it before, and
// leaves it unnamed (invalid) in a file that had none: a named placeholder
// after the header, which Exiv2 replaces.
void AddNamedProfilePlaceholder(const std::string& path) {
  std::vector<unsigned char> b = FileBytes(path);
  // The explicit count keeps the two zero bytes, at which a plain C string would end: 4 for the
  // type, 11 for the name, its terminator and the compression method make 17.
  const std::string body("iCCP" "ICC profile\0\0", 17);
  // The length field counts the data alone: 17 less the 4 bytes of the type.
  std::vector<unsigned char> chunk = {0, 0, 0, 13};
  chunk.insert(chunk.end(), body.begin(), body.end());
  const std::uint32_t crc = Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size());
  for (int k = 0; k < 4; ++k) chunk.push_back(static_cast<unsigned char>(crc >> (24 - 8 * k)));
  // 33 is the 8-byte signature plus the 25 bytes of the IHDR chunk (length 4, type 4, data 13, CRC
  // 4). A profile chunk has to come before the image data.
  b.insert(b.begin() + 33, chunk.begin(), chunk.end());
  WriteBytes(path, b);
}

}  // namespace

// The orientation is only recorded in the tags; the pixels are written as given. The image file
// must exist first, as Exiv2 adds the metadata to it.
void WritePhotoWithMetadata(const std::string& path, const cv::Mat& pixels, int orientation,
                            const std::vector<unsigned char>& iccProfile) {
  if (!cv::imwrite(path, pixels)) throw std::runtime_error("cannot write " + path);
  const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (png && !iccProfile.empty()) AddNamedProfilePlaceholder(path);
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
  for (const auto& [key, value] : kKeptTags) {
    if (key.rfind("Exif.", 0) == 0) exif[key] = value;
    if (key.rfind("Iptc.", 0) == 0) iptc[key] = value;
    if (key.rfind("Xmp.", 0) == 0) xmp[key] = value;
  }
  // The casts choose the stored type: Exiv2 writes a 16-bit value as Short and a 32-bit one as
  // Long.
  exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(orientation);
  exif["Exif.Image.ImageWidth"] = static_cast<std::uint32_t>(pixels.cols);
  exif["Exif.Image.ImageLength"] = static_cast<std::uint32_t>(pixels.rows);
  exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint16_t>(pixels.cols);
  exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint16_t>(pixels.rows);
  xmp["Xmp.tiff.Orientation"] = std::to_string(orientation);
  xmp["Xmp.tiff.ImageWidth"] = std::to_string(pixels.cols);
  xmp["Xmp.tiff.ImageLength"] = std::to_string(pixels.rows);
  xmp["Xmp.exif.PixelXDimension"] = std::to_string(pixels.cols);
  xmp["Xmp.exif.PixelYDimension"] = std::to_string(pixels.rows);

  cv::Mat small;
  // 32 wide with the height in proportion, so 4000 x 3000 gives 32 x 24. A picture more than 32
  // times as wide as it is high would round to height 0, which resize rejects.
  cv::resize(pixels, small, cv::Size(32, 32 * pixels.rows / pixels.cols));
  std::vector<uchar> thumbnail;
  cv::imencode(".jpg", small, thumbnail);
  // This adds the thumbnail to `exif` itself, so it has to come before setExifData copies that.
  Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));

  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->setExifData(exif);
  image->setIptcData(iptc);
  image->setXmpData(xmp);
  image->setComment(kComment);
  if (!iccProfile.empty()) {
    // setIccProfile takes a non-const reference, hence the named buffer. Nothing reaches the file
    // before writeMetadata.
    Exiv2::DataBuf profile(iccProfile.data(), static_cast<long>(iccProfile.size()));
    image->setIccProfile(profile);
  }
  image->writeMetadata();
}

std::vector<unsigned char> MonaIccProfile() {
  auto image = Exiv2::ImageFactory::open(ORLENA_TEST_DATA "/mona.png");
  image->readMetadata();
  const Exiv2::DataBuf* profile = image->iccProfile();
  // The buffer belongs to `image`, so its bytes are copied out before that goes.
  return std::vector<unsigned char>(profile->pData_, profile->pData_ + profile->size_);
}

// Garbles the compressed EXIF but renews the CRC, so the chunk itself still looks intact and the
// damage shows only on unpacking. The change is an XOR: a second call on the same file would undo
// it.
void BreakPngExif(const std::string& path) {
  std::vector<unsigned char> b = FileBytes(path);
  const std::string keyword = "Raw profile type exif";
  // Starts past the signature. Each chunk has 12 bytes besides its data: length, type and CRC.
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t length = BigEndian32(b, at);
    unsigned char* type = &b[at + 4];
    if (std::string(type, type + 4) == "zTXt" &&
        std::string(type + 4, type + 4 + keyword.size()) == keyword) {
      // Past the keyword, its terminator, the compression method and the
      // zlib header: the deflate stream itself.
      for (std::size_t i = keyword.size() + 4; i < keyword.size() + 36 && i < length; ++i) type[4 + i] ^= 0x5A;
      const std::uint32_t crc = Crc32(type, length + 4);
      for (int k = 0; k < 4; ++k) type[4 + length + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
      WriteBytes(path, b);
      return;
    }
    at += 12 + length;
  }
  throw std::runtime_error("no compressed EXIF in " + path);
}

// Where a key occurs more than once, the last value wins. Without a thumbnail, that field stays
// empty.
SeenMetadata ReadWithExiv2Library(const std::string& path) {
  SeenMetadata seen;
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  for (const auto& d : image->exifData()) seen.tags[d.key()] = d.toString();
  for (const auto& d : image->iptcData()) seen.tags[d.key()] = d.toString();
  for (const auto& d : image->xmpData()) seen.tags[d.key()] = d.toString();
  if (image->iccProfileDefined()) {
    const Exiv2::DataBuf* profile = image->iccProfile();
    seen.iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
  }
  seen.comment = image->comment();
  const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(image->exifData()).copy();
  seen.thumbnail.assign(thumbnail.pData_, thumbnail.pData_ + thumbnail.size_);
  return seen;
}

// Leaves `thumbnail` empty, which ExpectKept allows for this reader.
SeenMetadata ReadWithExiv2Tool(const std::string& path) {
  SeenMetadata seen;
  std::istringstream lines(Run("exiv2 -q -Pkv " + Quoted(path) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    // The key ends at the first space and the padding after it is skipped. A line without a space
    // becomes a key with an empty value, since both searches then give npos.
    const std::size_t gap = line.find(' ');
    const std::size_t value = line.find_first_not_of(' ', gap);
    seen.tags[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
  }
  const std::string profile = Run("exiv2 -q -pC " + Quoted(path) + " 2>/dev/null");
  seen.iccProfile.assign(profile.begin(), profile.end());
  seen.comment = Run("exiv2 -q -pc " + Quoted(path) + " 2>/dev/null");
  // The tool ends its output with a newline that is not part of the comment; ExpectKept compares
  // exactly.
  if (!seen.comment.empty() && seen.comment.back() == '\n') seen.comment.pop_back();
  return seen;
}

// Gathers the lines after the "PNG eXIf " heading up to the next line that starts with "PNG ". The
// heading is left out, and the result is empty if there is no such chunk.
std::string PngExifChunkAsExiftoolReads(const std::string& path) {
  std::istringstream lines(Run("exiftool -v1 " + Quoted(path) + " 2>/dev/null"));
  std::string chunk;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("PNG ", 0) == 0) inside = line.rfind("PNG eXIf ", 0) == 0;
    else if (inside) chunk += line + "\n";
  }
  return chunk;
}

std::vector<unsigned char> ProfileAsImageMagickReads(const std::string& path) {
  const std::string profile = Run("convert " + Quoted(path) + " icc:- 2>/dev/null");
  return std::vector<unsigned char>(profile.begin(), profile.end());
}

// `written` is the size of the saved photo: for 4000 x 3000, a thumbnail 160 wide must be 120
// high, give or take one. An empty `picture` limits the check to size and shape.
void ExpectThumbnailOf(const std::vector<unsigned char>& jpeg, cv::Size written, const cv::Mat& picture) {
  const cv::Mat thumbnail = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  ASSERT_FALSE(thumbnail.empty()) << "no thumbnail, or not a JPEG";
  EXPECT_LE(std::max(thumbnail.cols, thumbnail.rows), 160);
  // The same shape, to the rounding of a side.
  EXPECT_NEAR(double(thumbnail.cols) * written.height / written.width, thumbnail.rows, 1.0)
      << thumbnail.cols << " x " << thumbnail.rows << " for " << written;
  if (picture.empty()) return;
  cv::Mat expected;
  cv::resize(picture, expected, thumbnail.size(), 0, 0, cv::INTER_AREA);
  if (expected.channels() == 1) cv::cvtColor(expected, expected, cv::COLOR_GRAY2BGR);
  // 25 dB is a root mean square error of about 14 levels out of 255, which leaves room for JPEG
  // loss.
  EXPECT_GT(cv::PSNR(thumbnail, expected), 25.0) << "the thumbnail shows another picture";
}

// `size` is that of the photo as saved, and `reader` labels failures. It also matters to the
// thumbnail check: only a name containing "library" makes an empty thumbnail a failure.
void ExpectKept(const SeenMetadata& seen, Kept kept, cv::Size size, const std::vector<unsigned char>& profile,
                const std::string& reader) {
  SCOPED_TRACE(reader);
  if (kept == Kept::Nothing) {
    // The message is evaluated only on failure, when there is a first tag to name.
    EXPECT_TRUE(seen.tags.empty()) << seen.tags.begin()->first;
    EXPECT_TRUE(seen.iccProfile.empty());
    EXPECT_EQ(seen.comment, "");
    return;
  }
  const auto exif = [](const std::string& key) { return key.rfind("Exif.", 0) == 0; };
  for (const auto& [key, value] : kKeptTags) {
    if (kept == Kept::AllButExif && exif(key)) continue;
    const auto it = seen.tags.find(key);
    // ASSERT leaves the function here, so the end iterator is never dereferenced below.
    ASSERT_NE(it, seen.tags.end()) << key << " is lost";
    EXPECT_EQ(it->second, value) << key;
  }
  if (kept == Kept::AllButExif) {
    for (const auto& entry : seen.tags) EXPECT_FALSE(exif(entry.first)) << "from unreadable EXIF: " << entry.first;
  }
  const std::string cols = std::to_string(size.width), rows = std::to_string(size.height);
  // Tags that must describe the saved picture and not the source: orientation 1 means upright,
  // whatever value the fixture was written with.
  const std::pair<const char*, std::string> adjusted[] = {
      {"Exif.Image.Orientation", "1"},      {"Xmp.tiff.Orientation", "1"},
      {"Exif.Image.ImageWidth", cols},      {"Exif.Image.ImageLength", rows},
      {"Exif.Photo.PixelXDimension", cols}, {"Exif.Photo.PixelYDimension", rows},
      {"Xmp.tiff.ImageWidth", cols},        {"Xmp.tiff.ImageLength", rows},
      {"Xmp.exif.PixelXDimension", cols},   {"Xmp.exif.PixelYDimension", rows},
  };
  for (const auto& [key, value] : adjusted) {
    if (kept == Kept::AllButExif && exif(key)) continue;
    const auto it = seen.tags.find(key);
    ASSERT_NE(it, seen.tags.end()) << key << " is lost";
    EXPECT_EQ(it->second, value) << key;
  }
  // The thumbnail is part of the EXIF, so it is not expected once that is unreadable.
  if (kept != Kept::AllButExif) {
    EXPECT_EQ(seen.tags.count("Exif.Thumbnail.JPEGInterchangeFormat"), 1u) << "the thumbnail is lost";
    // The library reads the thumbnail itself; the tool lists its tags only.
    if (!seen.thumbnail.empty() || reader.find("library") != std::string::npos)
      ExpectThumbnailOf(seen.thumbnail, size);
  }
  EXPECT_EQ(seen.comment, kComment);
  if (kept == Kept::Everything || kept == Kept::AllButExif) {
    EXPECT_TRUE(seen.iccProfile == profile) << "the colour profile is lost or changed";
  } else {
    EXPECT_TRUE(seen.iccProfile.empty()) << "an RGB profile in a grey image";
  }
}

}  // namespace testing_support
