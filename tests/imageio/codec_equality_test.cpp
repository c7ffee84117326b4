// The native JPEG, PNG and BMP codecs against OpenCV's: the same pixels as
// cv::imdecode for every photo and odd file, the same bytes as cv::imencode
// for every image the program writes, and other formats still read and
// written through OpenCV's codecs.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/heif_format.h"
#include "imageio/image_io.h"
#include "imageio/metadata_presence.h"
#include "imageio/native_codecs.h"
#include "imageio/other_formats.h"
#include "tests/support/heif_fixtures.h"
#include "tests/support/oriented_photos.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uchar>;

// The macro has no definition here, so the build must supply it as a string literal. Keeping it in
// a std::string lets the tests append file names with +.
const std::string kData = ORLENA_TEST_DATA;

// A file that is missing or cannot be opened gives empty bytes and no error, so callers have to
// check for that themselves.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With no parameters given, OpenCV's defaults apply, and those are what the native encoders are
// measured against. A failed encode is recorded with EXPECT_TRUE, so the caller still goes on with
// whatever bytes there are.
Bytes Encoded(const std::string& ext, const cv::Mat& image, const std::vector<int>& params = {}) {
  Bytes bytes;
  EXPECT_TRUE(cv::imencode(ext, image, bytes, params)) << ext;
  return bytes;
}

// Detail everywhere, so that a wrong pixel shows.
cv::Mat Pattern(int cols, int rows, int channels = 3) {
  // Each channel has its own slopes, and values wrap at 256. At x = 2, y = 1 the three channels
  // are 14 + 3 = 17, 16 + 5 + 2 = 23 and 18 + 7 + 4 = 29, so swapped channels or shifted rows do
  // not compare equal.
  cv::Mat image(rows, cols, CV_8UC(channels));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      for (int c = 0; c < channels; ++c)
        image.ptr<uchar>(y)[x * channels + c] = static_cast<uchar>(x * (7 + c) + y * (3 + 2 * c) + x * y * c);
  return image;
}

cv::Mat Mona() { return cv::imread(kData + "/mona.png", cv::IMREAD_COLOR); }

// A PNG written with libpng in any colour type, depth and interlacing, with
// an optional palette, transparency and Exif block.
struct PngRecipe {
  // Neither side is a multiple of 8, so rows of 1, 2 or 4 bits end in a partly used byte and the
  // interlacing passes have uneven sizes.
  int width = 23, height = 17;
  int colourType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  bool transparency = false;
  // Left empty, no Exif chunk is written.
  Bytes exif;
};

// libpng hands over its output piece by piece. The io pointer is the vector that MakePng
// registered with png_set_write_fn, so the pieces gather there in file order.
void AppendToBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

Bytes MakePng(const PngRecipe& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. The fixture then comes back empty,
  // which the decoding test stops on with its ASSERT_FALSE.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette has one entry for each value a pixel can hold: 2 at 1 bit, 16 at 4 bits, 256 at 8.
  // The cap at 8 keeps 16-bit images, which use no palette, from building 65536 entries.
  std::vector<png_color> palette(1u << std::min(s.depth, 8));
  std::vector<png_byte> alphas(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * i)};
    alphas[i] = static_cast<png_byte>(i * 53);
  }
  if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // For a palette image, transparency is one alpha per palette entry. The other colour types
    // instead name a single colour that counts as transparent.
    if (s.transparency) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  } else if (s.transparency) {
    png_color_16 key{};
    // All the fields get the same value because libpng reads only gray for a grey image and only
    // red, green and blue for an RGB one.
    key.red = key.green = key.blue = key.gray = 3;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // libpng takes a non-const pointer here, hence the cast. Like the palette and transparency, the
  // block must be set before png_write_info, which writes out what the info struct holds.
  if (!s.exif.empty()) png_set_eXIf_1(png, info, static_cast<png_uint_32>(s.exif.size()), const_cast<uchar*>(s.exif.data()));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  // Rounds up to whole bytes, since pixels may be smaller than a byte. 23 grey pixels of 1 bit
  // need (23 + 7) / 8 = 3 bytes; 23 RGB pixels of 8 bits need (552 + 7) / 8 = 69.
  const std::size_t rowBytes = (static_cast<std::size_t>(s.width) * channels * s.depth + 7) / 8;
  std::vector<Bytes> rows(static_cast<std::size_t>(s.height), Bytes(rowBytes));
  std::vector<png_bytep> pointers;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // The bytes are filled without regard to pixel boundaries, so the same pattern serves every
    // depth; in a palette image each possible index has an entry, so none is out of range.
    for (std::size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<uchar>(i * 29 + y * 13 + i * y);
    pointers.push_back(rows[y].data());
  }
  if (s.interlaced) png_set_interlace_handling(png);
  // The rows passed in are whole ones even for an interlaced image; libpng picks the pixels of
  // each pass out of them.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A TIFF-structured Exif block with one directory of short values.
Bytes ExifBlock(bool intel, const std::vector<std::pair<unsigned, unsigned>>& entries) {
  // The block is an 8-byte header, a 2-byte entry count, 12 bytes for each entry and a 4-byte end:
  // 26 bytes with one entry, 38 with two. The damaged Exif cases below reach into it by these
  // offsets.
  Bytes b;
  auto put16 = [&](unsigned v) {
    if (intel) b.insert(b.end(), {uchar(v), uchar(v >> 8)});
    else b.insert(b.end(), {uchar(v >> 8), uchar(v)});
  };
  auto put32 = [&](unsigned v) {
    if (intel) b.insert(b.end(), {uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)});
    else b.insert(b.end(), {uchar(v >> 24), uchar(v >> 16), uchar(v >> 8), uchar(v)});
  };
  b.insert(b.end(), {uchar(intel ? 'I' : 'M'), uchar(intel ? 'I' : 'M')});
  put16(42);
  // Offset of the directory from the start of the block, which is right after these eight header
  // bytes.
  put32(8);
  put16(static_cast<unsigned>(entries.size()));
  for (const auto& [tag, value] : entries) {
    put16(tag);
    put16(3);  // SHORT
    put32(1);
    put16(value);
    // The value field is four bytes wide in either byte order, and a short sits in its first two,
    // so the rest is filled up here.
    put16(0);
  }
  // An offset of zero says that no further directory follows.
  put32(0);
  return b;
}

// The JPEG with an APP1 segment holding `payload` right after its start.
Bytes WithApp1(Bytes jpeg, const Bytes& payload) {
  // The length of a JPEG segment counts its own two bytes but not the marker. The 32 bytes of an
  // Exif payload with one orientation give 34, stored high byte first as 00 22. The field has 16
  // bits, so a payload may hold at most 65533 bytes.
  const std::size_t length = payload.size() + 2;
  Bytes segment = {0xFF, 0xE1, uchar(length >> 8), uchar(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  // The first two bytes are the start-of-image marker, which must stay in front. When calls are
  // nested, the segment added last therefore comes first in the file.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// The six-byte header is what marks an APP1 segment as Exif. Offsets within the TIFF block count
// from after it, so the block itself needs no change.
Bytes ExifApp1(const Bytes& tiff) {
  // Filled in place: growing a six-byte vector draws a false -Warray-bounds from g++ 12.
  static const uchar kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  Bytes payload(sizeof kExifHeader + tiff.size());
  std::copy(std::begin(kExifHeader), std::end(kExifHeader), payload.begin());
  std::copy(tiff.begin(), tiff.end(), payload.begin() + sizeof kExifHeader);
  return payload;
}

// A BMP header and pixels written by hand, for the forms OpenCV never writes.
Bytes MakeBmp(int width, int height, int bpp, int compression = 0, int headerSize = 40) {
  // BMP rows are padded to a multiple of four bytes. Nine pixels of 24 bits take 27 bytes and a
  // pitch of 28; nine of 4 bits take 5 bytes and a pitch of 8.
  const int pitch = ((width * bpp + 7) / 8 + 3) & ~3;
  // Four bytes for each of the 2^bpp colours, so 1024 at 8 bits and 64 at 4 bits. Deeper images
  // have no palette.
  const int paletteBytes = bpp <= 8 ? (4 << bpp) : 0;
  const int offset = 14 + headerSize + paletteBytes;
  // A negative height means that the rows are stored top-down. It goes into the header as it is,
  // while sizes need the plain count.
  const int rows = height < 0 ? -height : height;
  Bytes b;
  // Writes the low n bytes of v, lowest first, as BMP stores its numbers. A height of -6 is cast
  // to 0xFFFFFFFA and so comes out in two's complement.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uchar(v >> (8 * i)));
  };
  b.insert(b.end(), {'B', 'M'});
  put(static_cast<uint32_t>(offset + pitch * rows), 4);
  put(0, 4);
  put(static_cast<uint32_t>(offset), 4);
  put(static_cast<uint32_t>(headerSize), 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(static_cast<uint32_t>(bpp), 2);
  put(static_cast<uint32_t>(compression), 4);
  put(static_cast<uint32_t>(pitch * rows), 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // The fields above fill 14 + 40 bytes, so this adds nothing to a 40-byte header. A 124-byte one
  // gets 84 more zero bytes, which brings the pixels to the offset stored above.
  b.resize(14 + static_cast<std::size_t>(headerSize), 0);
  for (int i = 0; i < paletteBytes; ++i) b.push_back(static_cast<uchar>(i * 7 + 3));
  // The padding gets values too, so a decoder that takes padding for pixels gives a visibly
  // different image.
  for (int i = 0; i < pitch * rows; ++i) b.push_back(static_cast<uchar>(i * 31 + i / pitch));
  return b;
}

// An empty string means agreement, and two empty images agree: both decoders refused. Emptiness is
// settled first, so that size, type and pixels are compared only between real images.
std::string Difference(const cv::Mat& ours, const cv::Mat& theirs) {
  if (ours.empty() != theirs.empty()) return ours.empty() ? "ours is empty" : "OpenCV's is empty";
  if (ours.empty()) return "";
  if (ours.size() != theirs.size() || ours.type() != theirs.type()) return "size or type differs";
  // The infinity norm is the largest difference in any channel of any pixel, so a single value
  // that is off by one counts.
  return cv::norm(ours, theirs, cv::NORM_INF) == 0 ? "" : "pixels differ";
}

struct DecodeCase {
  std::string what;
  Bytes bytes;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  for (const char* name : {"astronaut.png", "baboon.jpg", "mona.png", "mona-cmyk.jpg"})
    cases.push_back({name, FileBytes(kData + "/" + name)});

  const cv::Mat mona = Mona();
  cv::Mat grey, bgra, deep, deepGrey;
  cv::cvtColor(mona, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(mona, bgra, cv::COLOR_BGR2BGRA);
  // Makes the top 40 rows fully transparent over a known colour, so it shows whether a decoder
  // drops the alpha or blends with it.
  bgra.rowRange(0, 40).setTo(cv::Scalar(1, 2, 3, 0));
  // The offset makes the low byte differ from the high one: 1 becomes 357, or 0x0165. A wrong
  // reduction from 16 to 8 bits or swapped bytes can then show, which a plain multiple of 257
  // would hide. The brightest values saturate at 65535.
  mona.convertTo(deep, CV_16UC3, 257.0, 100.0);
  grey.convertTo(deepGrey, CV_16UC1, 251.0, 7.0);
  cases.push_back({"grey JPEG", Encoded(".jpg", grey)});
  cases.push_back({"progressive JPEG", Encoded(".jpg", mona, {cv::IMWRITE_JPEG_PROGRESSIVE, 1})});
  cases.push_back({"JPEG with restart markers, optimised",
                   Encoded(".jpg", mona, {cv::IMWRITE_JPEG_RST_INTERVAL, 3, cv::IMWRITE_JPEG_OPTIMIZE, 1})});
  cases.push_back({"JPEG 1x1", Encoded(".jpg", Pattern(1, 1))});
  // JPEG blocks are 8 pixels square, so this size leaves partly filled blocks at the right and at
  // the bottom.
  cases.push_back({"JPEG 17x3", Encoded(".jpg", Pattern(17, 3))});
  cases.push_back({"grey PNG", Encoded(".png", grey)});
  cases.push_back({"PNG with alpha", Encoded(".png", bgra)});
  cases.push_back({"16-bit PNG", Encoded(".png", deep)});
  cases.push_back({"16-bit grey PNG", Encoded(".png", deepGrey)});
  cases.push_back({"PNG 1x1", Encoded(".png", Pattern(1, 1))});
  cases.push_back({"BMP", Encoded(".bmp", mona)});
  cases.push_back({"grey BMP", Encoded(".bmp", grey)});
  cases.push_back({"BMP 1x1", Encoded(".bmp", Pattern(1, 1))});
  // Seven pixels take 21 bytes, so each row carries three bytes of padding.
  cases.push_back({"BMP 7x5, padded rows", Encoded(".bmp", Pattern(7, 5))});

  // PNG in every colour type, depth and interlacing.
  const struct { const char* what; int type; int depth; bool interlaced; bool transparency; } pngs[] = {
      {"palette PNG", PNG_COLOR_TYPE_PALETTE, 8, false, false},
      {"palette PNG with transparency", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"4-bit palette PNG", PNG_COLOR_TYPE_PALETTE, 4, false, false},
      {"1-bit palette PNG, interlaced", PNG_COLOR_TYPE_PALETTE, 1, true, false},
      {"1-bit grey PNG", PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"2-bit grey PNG", PNG_COLOR_TYPE_GRAY, 2, false, false},
      {"grey PNG with a transparent colour", PNG_COLOR_TYPE_GRAY, 8, false, true},
      {"grey and alpha PNG", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"16-bit grey and alpha PNG", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"RGB PNG with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"interlaced PNG", PNG_COLOR_TYPE_RGB, 8, true, false},
      {"interlaced 16-bit RGBA PNG", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
  };
  for (const auto& p : pngs) {
    PngRecipe recipe;
    recipe.colourType = p.type;
    recipe.depth = p.depth;
    recipe.interlaced = p.interlaced;
    recipe.transparency = p.transparency;
    cases.push_back({p.what, MakePng(recipe)});
  }

  // Exif orientation: each value, both byte orders, in JPEG and PNG, and the
  // cases OpenCV passes over.
  const Bytes jpeg = Encoded(".jpg", Pattern(40, 24));
  for (unsigned o = 1; o <= 8; ++o) {
    for (bool intel : {true, false}) {
      const std::string order = intel ? " (Intel)" : " (Motorola)";
      // Another entry stands before the orientation, so a reader has to step over it and cannot
      // just take the first value.
      cases.push_back({"JPEG orientation " + std::to_string(o) + order,
                       WithApp1(jpeg, ExifApp1(ExifBlock(intel, {{0x0100, 40}, {0x0112, o}})))});
    }
    PngRecipe recipe;
    recipe.exif = ExifBlock(true, {{0x0112, o}});
    cases.push_back({"PNG orientation " + std::to_string(o), MakePng(recipe)});
  }
  // Orientations run from 1 to 8, so this one has no meaning.
  cases.push_back({"JPEG orientation 9", WithApp1(jpeg, ExifApp1(ExifBlock(true, {{0x0112, 9}})))});
  // 6 swaps width and height and 3 does not, so the size alone tells which of the two entries a
  // decoder obeyed.
  cases.push_back({"JPEG with two orientations",
                   WithApp1(jpeg, ExifApp1(ExifBlock(true, {{0x0112, 6}, {0x0112, 3}})))});
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  cases.push_back({"JPEG with XMP before its Exif",
                   WithApp1(WithApp1(jpeg, ExifApp1(ExifBlock(true, {{0x0112, 6}}))), Bytes(xmp.begin(), xmp.end()))});
  Bytes cutExif = ExifBlock(false, {{0x010F, 0}, {0x0112, 8}});
  // 10 passes the header and the entry count, 4 passes the tag and type, and 3 reaches the low
  // byte of a Motorola count. The count goes from 1 to 200, so the values no longer fit in the
  // entry.
  cutExif[10 + 4 + 3] = 200;  // the maker's name: 200 bytes beyond the block
  cases.push_back({"JPEG whose Exif breaks before the orientation", WithApp1(jpeg, ExifApp1(cutExif))});
  Bytes shortExif = ExifBlock(true, {{0x0112, 5}});
  // Cuts 26 bytes to 18: the orientation's tag, type and count stay, but its value is gone.
  shortExif.resize(shortExif.size() - 8);
  cases.push_back({"JPEG with its Exif cut inside the orientation", WithApp1(jpeg, ExifApp1(shortExif))});

  // BMP forms OpenCV does not write; some are left to its codec.
  cases.push_back({"32-bit BMP", MakeBmp(9, 6, 32)});
  cases.push_back({"32-bit BMP with bit fields", MakeBmp(9, 6, 32, 3)});
  cases.push_back({"top-down 24-bit BMP", MakeBmp(9, -6, 24)});
  cases.push_back({"8-bit BMP with a colour palette", MakeBmp(9, 6, 8)});
  cases.push_back({"24-bit BMP with a version 5 header", MakeBmp(9, 6, 24, 0, 124)});
  cases.push_back({"4-bit BMP", MakeBmp(9, 6, 4)});
  cases.push_back({"16-bit BMP", MakeBmp(9, 6, 16)});
  Bytes shortBmp = MakeBmp(9, 6, 24);
  // The byte removed is padding of the last row, 27 pixel bytes in a pitch of 28, so every pixel
  // is still there.
  shortBmp.resize(shortBmp.size() - 1);
  cases.push_back({"BMP missing its last byte", shortBmp});

  // Damaged data the decoders still get through, or refuse alike.
  Bytes corrupt = FileBytes(kData + "/baboon.jpg");
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] ^= 0x5A;
  cases.push_back({"JPEG with corrupt scan data", corrupt});
  Bytes badCrc = Encoded(".png", Pattern(30, 20));
  // The end chunk takes the last 12 bytes and the checksum before it four more, so this byte lies
  // among the last four data bytes of the preceding chunk.
  badCrc[badCrc.size() - 20] ^= 0xFF;  // inside the image data's checksum or data
  cases.push_back({"PNG with a damaged image chunk", badCrc});
  Bytes jpegCut = Encoded(".jpg", mona);
  jpegCut.resize(jpegCut.size() - 2);  // no end-of-image marker; DecodePhoto refuses it
  cases.push_back({"JPEG without its end marker", jpegCut});
  cases.push_back({"JPEG header only", Bytes(jpeg.begin(), jpeg.begin() + 20)});
  return cases;
}

// These two come first: each checks, in a child process, state that the
// parent must not have set up yet when the whole file runs in one process.
TEST(NativeCodecs, NeedNoOpenCVModule) {
  // In a child process, so that no other test has loaded the module yet.
  EXPECT_EXIT(
      {
        std::string error;
        bool ok = !imageio::OtherFormatsLoaded();
        for (const char* ext : {".jpg", ".png", ".bmp"}) {
          Bytes bytes;
          // The order matters: the encoder fills the bytes that the decoder then reads. Once ok is
          // false the rest is skipped, and the child reports it through its exit code.
          ok = ok && imageio::EncodeNative(ext, Pattern(8, 8), &bytes) && !DecodePhoto(bytes, &error).empty();
        }
        ok = ok && !imageio::OtherFormatsLoaded();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// 40 x 25 is exactly the 1000 pixels allowed and must pass; 41 x 25 is 1025 and must be refused
// with a reason, so the limit itself is still permitted.
TEST(NativeDecoding, HonoursOpenCVsSizeLimitSetting) {
  // The fuzz replay sets this variable; the limit must be the one OpenCV
  // applies, read the same way. Only a child process may change it.
  EXPECT_EXIT(
      {
        ::setenv("OPENCV_IO_MAX_IMAGE_PIXELS", "1000", 1);
        std::string error;
        const bool small = !DecodePhoto(Encoded(".png", Pattern(40, 25)), &error).empty();
        const bool large = DecodePhoto(Encoded(".jpg", Pattern(41, 25)), &error).empty() &&
                           error.find("too large") != std::string::npos;
        std::exit(small && large ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(NativeDecoding, GivesOpenCVsPixelsForEveryPhotoAndOddFile) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.what);
    // Catches a missing test photo or a fixture that failed to build, which would otherwise look
    // like a file that both decoders refuse.
    ASSERT_FALSE(c.bytes.empty());
    for (int flags : {int(cv::IMREAD_COLOR), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION}) {
      SCOPED_TRACE(flags == cv::IMREAD_COLOR ? "orientation applied" : "orientation ignored");
      const cv::Mat theirs = cv::imdecode(c.bytes, flags);
      std::string error;
      const cv::Mat ours = DecodePhoto(c.bytes, &error, flags);
      if (ours.empty()) {
        // Refused before decoding (a JPEG or PNG that ends early) or
        // refused by the decoder, always with a reason.
        EXPECT_FALSE(error.empty());
        // Only an "incomplete" refusal may differ from OpenCV, which can still return a picture
        // for a file that ends early. For any other reason OpenCV has to refuse as well.
        if (error.find("incomplete") == std::string::npos) {
          EXPECT_TRUE(theirs.empty()) << error;
        }
      } else {
        EXPECT_EQ(Difference(ours, theirs), "");
      }
    }
  }
}

// The photo as OpenCV decodes it, and where OpenCV turned it by nothing,
// turned as exiftool reads its orientation (which OpenCV does not look for
// in a PNG's textual EXIF, a WebP or XMP); a HEIF, which OpenCV does not
// read, as libheif's own converter does.
cv::Mat AsOthersRead(const std::string& path, const Bytes& bytes) {
  if (imageio::LooksLikeHeif(bytes)) return testing_support::AsHeifConvertShows(path);
  const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
  if (decoded.empty() || !imageio::MayCarryMetadata(bytes)) return decoded;
  const cv::Mat stored = cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  if (Difference(decoded, stored) != "") return decoded;
  return testing_support::Shown(decoded, testing_support::ShownOrientationAsExiftoolReads(path));
}

// The fuzz target's seed corpus: small files of every form, some damaged.
TEST(NativeDecoding, GivesOpenCVsPixelsForTheFuzzCorpus) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(ORLENA_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes bytes = FileBytes(entry.path().string());
    std::string error;
    const cv::Mat ours = DecodePhoto(bytes, &error);
    // Leaves out only files refused as incomplete. Any other refusal goes through Difference,
    // where it passes only if the reference image is empty too.
    if (!ours.empty() || error.find("incomplete") == std::string::npos) {
      EXPECT_EQ(Difference(ours, AsOthersRead(entry.path().string(), bytes)), "") << error;
    }
    ++files;
  }
  // Without a minimum, an empty corpus folder would pass with nothing compared.
  EXPECT_GT(files, 10);
}

TEST(NativeDecoding, OrientationTurnsThePhotoAsOpenCVDoes) {
  // The table above compares; this shows the turn is really made.
  const Bytes jpeg = Encoded(".jpg", Pattern(40, 24));
  std::string error;
  const cv::Mat turned = DecodePhoto(WithApp1(jpeg, ExifApp1(ExifBlock(true, {{0x0112, 6}}))), &error);
  EXPECT_EQ(turned.size(), cv::Size(24, 40));
  const cv::Mat ignored = DecodePhoto(WithApp1(jpeg, ExifApp1(ExifBlock(true, {{0x0112, 6}}))), &error,
                                      cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  EXPECT_EQ(ignored.size(), cv::Size(40, 24));
}

TEST(NativeDecoding, TheBadInputTableGetsTheSameAnswers) {
  const fs::path folder = fs::temp_directory_path() / ("orlena-codecs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const testing_support::PhotoFixture& f : testing_support::PhotoFixtures()) {
    if (f.isFolder || f.absolute || f.removedAfterChoosing || f.needsNonRoot) continue;
    SCOPED_TRACE(f.what);
    const std::string path = testing_support::FixturePath(f, folder.string());
    f.make(path);
    std::vector<uchar> bytes;
    std::string error;
    const bool read = ReadPhotoFile(path, &bytes, &error);
    const cv::Mat ours = read ? DecodePhoto(bytes, &error) : cv::Mat();
    if (f.opens) {
      EXPECT_EQ(Difference(ours, f.shows ? f.shows() : AsOthersRead(path, bytes)), "");
      EXPECT_EQ(ours.size(), f.size);
    } else {
      EXPECT_TRUE(ours.empty());
      EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    }
    fs::remove(path);
  }
  fs::remove_all(folder);
}

TEST(NativeEncoding, WritesOpenCVsBytes) {
  const cv::Mat mona = Mona();
  cv::Mat grey;
  cv::cvtColor(mona, grey, cv::COLOR_BGR2GRAY);
  // The region shares the photo's memory and keeps its row step, so an encoder that assumes rows
  // of 101 x 3 bytes end to end would write the wrong pixels.
  const cv::Mat region = mona(cv::Rect(13, 7, 101, 55));  // rows not contiguous
  const struct { const char* what; cv::Mat image; } images[] = {
      {"photo", mona}, {"grey", grey}, {"region", region}, {"1x1", Pattern(1, 1)},
      {"1x1 grey", Pattern(1, 1, 1)}, {"7x5", Pattern(7, 5)}, {"odd grey", Pattern(13, 9, 1)},
  };
  for (const auto& image : images) {
    // Covers aliases and capitals too, since the extension alone chooses the format.
    for (const char* ext : {".jpg", ".jpeg", ".JPG", ".jpe", ".png", ".PNG", ".bmp", ".dib"}) {
      SCOPED_TRACE(std::string(image.what) + " " + ext);
      Bytes ours;
      ASSERT_TRUE(imageio::EncodeNative(ext, image.image, &ours));
      // Compared inside EXPECT_TRUE, so a mismatch prints a size instead of two lists of bytes.
      EXPECT_TRUE(ours == Encoded(ext, image.image)) << ours.size() << " bytes";
    }
  }
}

TEST(NativeEncoding, LeavesOtherFormatsAndTypesToOpenCV) {
  Bytes bytes;
  EXPECT_FALSE(imageio::EncodeNative(".tif", Pattern(4, 4), &bytes));
  EXPECT_FALSE(imageio::EncodeNative(".jpg", Pattern(4, 4, 4), &bytes));
  EXPECT_FALSE(imageio::EncodeNative(".bmp", cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(9)), &bytes));
  EXPECT_FALSE(imageio::EncodeNative(".png", cv::Mat(4, 4, CV_32FC3, cv::Scalar::all(0.5)), &bytes));
  EXPECT_TRUE(bytes.empty());
}

// A photo's own samples go back into a PNG as OpenCV's encoder puts them:
// alpha and 16 bits, byte for byte; grey with alpha, which OpenCV's encoder
// cannot write, as two channels that it reads back as they were.
TEST(NativeEncoding, WritesPngsOfAlphaAnd16BitsAsOpenCVDoes) {
  for (const int type : {CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4}) {
    cv::Mat image(7, 5, type);
    cv::randu(image, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    Bytes bytes;
    ASSERT_TRUE(imageio::EncodeNative(".png", image, &bytes)) << type;
    EXPECT_TRUE(bytes == Encoded(".png", image)) << type;
  }
  cv::Mat greyAlpha(7, 5, CV_16UC2);
  cv::randu(greyAlpha, 0, 65536);
  Bytes bytes;
  ASSERT_TRUE(imageio::EncodeNative(".png", greyAlpha, &bytes));
  cv::Mat read = cv::imdecode(bytes, cv::IMREAD_UNCHANGED), expected;
  const int pairs[] = {0, 0, 0, 1, 0, 2, 1, 3};
  expected.create(greyAlpha.size(), CV_16UC4);
  cv::mixChannels(&greyAlpha, 1, &expected, 1, pairs, 4);
  EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0);
}

// A photo file written by the window or orlena-fx, through the atomic writer.
class WrittenFiles : public testing_support::ScratchFolder {};

TEST_F(WrittenFiles, AreWhatOpenCVWrites) {
  const cv::Mat mona = Mona();
  cv::Mat grey;
  cv::cvtColor(mona, grey, cv::COLOR_BGR2GRAY);
  // Both rounds use the same file names, so the grey image also tests writing over an existing
  // file.
  for (const cv::Mat& image : {mona, grey}) {
    for (const char* ext : {".jpg", ".png", ".bmp", ".tif", ".webp"}) {
      SCOPED_TRACE(std::to_string(image.channels()) + " channels " + ext);
      const std::string path = dir_ + "/photo" + ext;
      std::string error;
      ASSERT_TRUE(WriteImageAtomically(path, image, &error)) << error;
      // The .tif and .webp files are compared with OpenCV's default settings, so the writer must
      // pass no settings of its own that change the bytes.
      EXPECT_TRUE(FileBytes(path) == Encoded(ext, image));
    }
  }
}

TEST_F(WrittenFiles, OtherFormatsAreReadThroughOpenCV) {
  const cv::Mat mona = Mona();
  for (const char* ext : {".tif", ".webp", ".ppm", ".jp2"}) {
    SCOPED_TRACE(ext);
    const Bytes bytes = Encoded(ext, mona);
    std::string error;
    // DecodePhoto is called without flags here, so its default has to match IMREAD_COLOR.
    EXPECT_EQ(Difference(DecodePhoto(bytes, &error), cv::imdecode(bytes, cv::IMREAD_COLOR)), "") << error;
  }
  std::string error;
  // An unknown extension has to come back as false with a reason in error.
  EXPECT_FALSE(WriteImageAtomically(dir_ + "/photo.nothing", mona, &error));
  EXPECT_NE(error.find("no image format is known"), std::string::npos) << error;
}

}  // namespace
