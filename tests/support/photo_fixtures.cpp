/*
 * Builds a table of awkward input files for tests of photo opening: damaged, oversized,
 * rare-format and non-regular ones that should be refused, and unusual but valid ones that should
 * open with a known size. Small encoders at the top put together bytes that OpenCV will not write
 * itself, such as an animated WebP, a CMYK TIFF and a 4-4-4 BMP, or patch an ordinary encoding
 * into a misleading one. Each table row holds a maker function, which touches the disk only when a
 * test calls it with a path, normally the one FixturePath gives. The table is built once and
 * shared. The helpers at the end snapshot a folder and turn rows and file names into text for
 * tests.
 */
#include "tests/support/photo_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdexcept>

#include "tests/support/heif_fixtures.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

const std::string kData = ORLENA_TEST_DATA;

// Replaces whatever is at `path`, which the truncated and patched HEIC makers rely on: HeifOf has
// already left a whole file there. The one check after writing also catches a failed open, since
// that leaves the stream in a failed state.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::string Encode(const std::string& extension, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(extension, image, bytes)) throw std::runtime_error("cannot encode " + extension);
  return std::string(bytes.begin(), bytes.end());
}

// cv::imread returns an empty matrix instead of throwing, so a missing file is caught here and not
// later as a puzzling codec error.
cv::Mat Mona() {
  cv::Mat mona = cv::imread(kData + "/mona.png", cv::IMREAD_COLOR);
  if (mona.empty()) throw std::runtime_error("mona.png is missing");
  return mona;
}

// Detail everywhere, so that a wrong pixel shows.
cv::Mat Pattern(int cols, int rows) {
  // Values wrap at 256 and depend only on x and y, so a `shows` function can compute the same
  // picture again for comparison. At x = 10, y = 20 the pixel is blue 130, green 200, red 100.
  cv::Mat image(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 7 + y * 3),
                                            static_cast<uchar>(x * y), static_cast<uchar>(y * 5));
  return image;
}

// The CRC-32 that PNG uses, bit by bit from the low end. `0u - (crc & 1u)` is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four bytes in place, so `bytes` must already reach `at + 4`. 100000 is 0x000186A0 and
// is stored as 00 01 86 A0.
void PutBigEndian(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A small PNG whose header (with a correct checksum) claims width x height.
std::string PngClaiming(uint32_t width, uint32_t height) {
  std::string png = Encode(".png", Pattern(16, 16));
  // Signature (8), then the IHDR chunk: length (4), "IHDR", width, height...
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
  // offset 12, which puts the checksum itself at 29. It has to be computed after both sizes are
  // patched, or a decoder would report a corrupt header instead of a huge picture.
  PutBigEndian(png, 29, Crc32(png.substr(12, 17)));
  return png;
}

// Appends the low `n` bytes of `v`, lowest first; `n` may be at most 4, the width of `v`. Put(b,
// 499, 3) appends F3 01 00.
void Put(std::vector<uchar>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uchar>(v >> (8 * i)));
}

// RIFF chunks start on even offsets, so odd data gets a zero byte after it. The length field
// leaves that byte out.
void PutChunk(std::vector<uchar>& b, const char* tag, const std::vector<uchar>& data) {
  b.insert(b.end(), tag, tag + 4);
  Put(b, static_cast<uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2) b.push_back(0);
}

// (AnimatedWebp is public, below.)
std::vector<uchar> AnimatedWebpOf(const std::vector<cv::Mat>& frames) {
  // The canvas and all the frame headers take the first picture's size, so `frames` must not be
  // empty and its pictures must be of one size.
  const cv::Size size = frames.front().size();
  // "WEBP" belongs to the body because the RIFF length written at the end counts it.
  std::vector<uchar> body = {'W', 'E', 'B', 'P'};
  std::vector<uchar> header = {0x02, 0, 0, 0};  // animation, no alpha
  // WebP stores canvas and frame sizes less one, in 24 bits: a width of 500 is written as 499.
  Put(header, static_cast<uint32_t>(size.width - 1), 3);
  Put(header, static_cast<uint32_t>(size.height - 1), 3);
  PutChunk(body, "VP8X", header);
  PutChunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
  for (const cv::Mat& frame : frames) {
    std::vector<uchar> still;
    // OpenCV encodes WebP losslessly for a quality above 100, so the first frame can be compared
    // with its source exactly.
    if (!cv::imencode(".webp", frame, still, {cv::IMWRITE_WEBP_QUALITY, 101}))
      throw std::runtime_error("cannot encode a WebP frame");
    std::vector<uchar> anmf(6, 0);  // at 0, 0
    Put(anmf, static_cast<uint32_t>(size.width - 1), 3);
    Put(anmf, static_cast<uint32_t>(size.height - 1), 3);
    Put(anmf, 100, 3);  // milliseconds
    anmf.push_back(0x02);  // no blending
    // Skips the still file's own "RIFF", length and "WEBP", 12 bytes in all, since a frame holds
    // only the image chunk.
    anmf.insert(anmf.end(), still.begin() + 12, still.end());  // its VP8L chunk
    PutChunk(body, "ANMF", anmf);
  }
  std::vector<uchar> file = {'R', 'I', 'F', 'F'};
  Put(file, static_cast<uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A little-endian TIFF of one strip, its tags given as (tag, type, value)
// with the value inline (SHORT or LONG).
std::vector<uchar> Tiff(const std::vector<std::array<uint32_t, 3>>& tags, const std::vector<uchar>& pixels) {
  std::vector<uchar> b = {'I', 'I', 42, 0};
  // The directory follows the 8-byte header and the pixels, moved up to an even offset as TIFF
  // requires. 16 bytes of pixels put it at 24; 15 would as well, with one byte of padding.
  const uint32_t ifd = 8 + static_cast<uint32_t>(pixels.size() + (pixels.size() & 1));
  Put(b, ifd, 4);
  b.insert(b.end(), pixels.begin(), pixels.end());
  if (pixels.size() & 1) b.push_back(0);
  std::vector<std::array<uint32_t, 3>> all = tags;
  all.push_back({273, 4, 8});                                       // strip offset
  all.push_back({279, 4, static_cast<uint32_t>(pixels.size())});  // strip bytes
  // TIFF wants directory entries in ascending tag order, and the two strip tags were appended
  // last: 273 has to move in between 262 and 277.
  std::sort(all.begin(), all.end());
  Put(b, static_cast<uint32_t>(all.size()), 2);
  for (const auto& [tag, type, value] : all) {
    Put(b, tag, 2);
    Put(b, type, 2);
    // One value an entry, so it fits in the entry's own four bytes. In little-endian order a SHORT
    // written as four bytes still has its value in the first two, where a reader looks for it.
    Put(b, 1, 4);
    Put(b, value, 4);
  }
  // A next-directory offset of zero: the file holds one image.
  Put(b, 0, 4);
  return b;
}

// `pixels` as a 16-bit BMP with 4-4-4 bit fields (0x0F00, 0x00F0, 0x000F):
// the upper 4 bits of each channel.
std::vector<uchar> Bmp444Of(const cv::Mat& pixels) {
  // BMP rows are padded to a multiple of four bytes: 41 pixels take 82 bytes, so the pitch is 84
  // and two zero bytes end each row.
  const int pitch = (pixels.cols * 2 + 3) & ~3;
  std::vector<uchar> b = {'B', 'M'};
  // The file header, the info header and the three channel masks come before the pixels, which
  // therefore start at 66.
  const uint32_t offset = 14 + 40 + 12;
  Put(b, offset + static_cast<uint32_t>(pitch * pixels.rows), 4);
  Put(b, 0, 4);
  Put(b, offset, 4);
  for (const uint32_t v : {40u, static_cast<uint32_t>(pixels.cols), static_cast<uint32_t>(pixels.rows)}) Put(b, v, 4);
  Put(b, 1, 2);   // planes
  Put(b, 16, 2);  // bits a pixel
  Put(b, 3, 4);   // bit fields
  for (const uint32_t v : {static_cast<uint32_t>(pitch * pixels.rows), 2835u, 2835u, 0u, 0u}) Put(b, v, 4);
  for (const uint32_t mask : {0x0F00u, 0x00F0u, 0x000Fu}) Put(b, mask, 4);
  for (int y = pixels.rows - 1; y >= 0; --y) {  // bottom up
    for (int x = 0; x < pixels.cols; ++x) {
      const cv::Vec3b p = pixels.at<cv::Vec3b>(y, x);
      // OpenCV keeps pixels as blue, green, red, while the masks put red highest. Red 200, green
      // 100, blue 50 become 0x0C63.
      Put(b, static_cast<uint32_t>((p[2] >> 4) << 8 | (p[1] >> 4) << 4 | (p[0] >> 4)), 2);
    }
    for (int pad = pixels.cols * 2; pad < pitch; ++pad) b.push_back(0);
  }
  return b;
}

// Mona as heif-enc writes her (".avif" makes AVIF), alpha included when
// `pixels` has four channels.
std::string HeifOf(const cv::Mat& pixels, const std::string& path) {
  // heif-enc works from a file, so the pixels pass through a temporary PNG, which is lossless and
  // keeps alpha. The result stays at `path` as well as being returned: some makers only want the
  // file, others patch the bytes and write them back.
  const std::string png = path + ".source.png";
  if (!cv::imwrite(png, pixels)) throw std::runtime_error("cannot write " + png);
  HeifEnc(png, path);
  fs::remove(png);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first box of `type` found in a HEIF's bytes, as an offset to its
// contents after the version and flags; throws when there is none.
std::size_t FullBoxContents(const std::string& heif, const char* type) {
  // The match is at the type's four letters; one byte of version and three of flags follow, hence
  // 8. The box's length stands before the type and is not counted.
  const std::size_t at = heif.find(type);
  if (at == std::string::npos) throw std::runtime_error(std::string("no ") + type + " box");
  return at + 8;
}

// `refused` and `opens` return a pointer to the row just added, for setting its rarer fields. Use
// it before adding another row: growing the vector may move the rows and leave the pointer
// dangling.
std::vector<PhotoFixture> MakeTable() {
  std::vector<PhotoFixture> rows;
  auto refused = [&](const char* what, std::string file, std::function<void(const std::string&)> make,
                     std::string reason) {
    PhotoFixture f;
    f.what = what;
    f.file = std::move(file);
    f.make = std::move(make);
    f.reason = std::move(reason);
    rows.push_back(f);
    return &rows.back();
  };
  auto opens = [&](const char* what, std::string file, std::function<void(const std::string&)> make,
                   cv::Size size, bool hasFace) {
    PhotoFixture f;
    f.what = what;
    f.file = std::move(file);
    f.make = std::move(make);
    f.opens = true;
    f.size = size;
    f.hasFace = hasFace;
    rows.push_back(f);
    return &rows.back();
  };

  refused("EmptyFile", "empty.jpg", [](const std::string& p) { WriteBytes(p, ""); }, "empty");
  // Two thirds of the bytes keep the signature and header, so the file still starts as a real JPEG
  // and breaks off within the picture data.
  refused("TruncatedJpeg", "cut.jpg", [](const std::string& p) {
    const std::string jpeg = Encode(".jpg", Mona());
    WriteBytes(p, jpeg.substr(0, jpeg.size() * 2 / 3));
  }, "incomplete");
  refused("TruncatedPng", "cut.png", [](const std::string& p) {
    const std::string png = Encode(".png", Mona());
    WriteBytes(p, png.substr(0, png.size() * 2 / 3));
  }, "incomplete");
  refused("TextNamedJpg", "notes.jpg",
          [](const std::string& p) { WriteBytes(p, "Shopping list:\n- milk\n- bread\n"); },
          "not a photo");
  refused("Folder", "album.jpg", [](const std::string& p) { fs::create_directory(p); }, "folder")
      ->isFolder = true;
  // 100000 x 100000 is ten thousand million pixels, some 30 GB as 8-bit BGR, so the claim has to
  // be refused before memory is set aside for it.
  refused("PngClaimingAHugeSize", "huge.png",
          [](const std::string& p) { WriteBytes(p, PngClaiming(100000, 100000)); }, "too large");
  opens("SixteenBitPng", "deep.png", [](const std::string& p) {
    cv::Mat deep;
    // 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 0 stays 0.
    Mona().convertTo(deep, CV_16UC3, 257.0);
    WriteBytes(p, Encode(".png", deep));
  }, cv::Size(500, 756), true);
  opens("GreyPng", "grey.png", [](const std::string& p) {
    cv::Mat grey;
    cv::extractChannel(Mona(), grey, 1);
    WriteBytes(p, Encode(".png", grey));
  }, cv::Size(500, 756), true);
  opens("PngWithAlpha", "alpha.png", [](const std::string& p) {
    cv::Mat bgra;
    cv::Mat channels[4];
    cv::split(Mona(), channels);
    channels[3] = cv::Mat(channels[0].size(), CV_8UC1, cv::Scalar(255));
    channels[3].rowRange(0, 20).setTo(0);  // a transparent strip
    cv::merge(channels, 4, bgra);
    WriteBytes(p, Encode(".png", bgra));
  }, cv::Size(500, 756), true);
  opens("CmykJpeg", "cmyk.jpg", [](const std::string& p) {
    // copy_file throws when the target exists, so this maker needs a folder that does not hold the
    // file yet.
    fs::copy_file(kData + "/mona-cmyk.jpg", p);
  }, cv::Size(260, 280), true);
  // The length is given explicitly because the bytes contain zeros, at the first of which a plain
  // C string would end.
  refused("Gif", "pixel.gif", [](const std::string& p) {
    // The smallest GIF: one transparent pixel.
    WriteBytes(p, std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                              "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                              "\x00\x00\x02\x02\x44\x01\x00;",
                              43));
  }, "GIF");
  opens("Heic", "mona.heic", [](const std::string& p) { HeifOf(Mona(), p); }, cv::Size(500, 756), true);
  opens("AvifWithAlpha", "alpha.avif", [](const std::string& p) {
    cv::Mat bgra;
    cv::cvtColor(Mona(), bgra, cv::COLOR_BGR2BGRA);
    bgra.rowRange(0, 20).setTo(cv::Scalar(0, 0, 0, 0));  // a transparent strip
    HeifOf(bgra, p);
  }, cv::Size(500, 756), true);
  // Valid files that OpenCV's codecs refuse, read by our own means.
  PhotoFixture* animated = opens("AnimatedWebp", "animated.webp", [](const std::string& p) {
    const std::vector<uchar> webp = AnimatedWebpOf({Mona(), Pattern(500, 756)});
    WriteBytes(p, std::string(webp.begin(), webp.end()));
  }, cv::Size(500, 756), true);
  animated->shows = [] { return Mona(); };  // the first frame, lossless
  animated->openNote = " is an animated WebP: its first frame is kept, its other 1 is not";
  opens("BmpWith444BitFields", "bitfields.bmp", [](const std::string& p) {
    const std::vector<uchar> bmp = Bmp444Of(Pattern(41, 30));
    WriteBytes(p, std::string(bmp.begin(), bmp.end()));
  }, cv::Size(41, 30), false)->shows = [] {
    cv::Mat shown = Pattern(41, 30);
    // Repeats what the 4-bit file keeps of a channel: 200 becomes 12, then 12 * 17 = 204, and 15
    // becomes 255, so white stays white.
    for (auto it = shown.begin<cv::Vec3b>(); it != shown.end<cv::Vec3b>(); ++it)
      for (int c = 0; c < 3; ++c) (*it)[c] = static_cast<uchar>(((*it)[c] >> 4) * 17);  // 4 bits widened
    return shown;
  };
  // Valid files that cannot be read are named for what they are.
  refused("CmykTiffOf4Bits", "cmyk.tif", [](const std::string& p) {
    const std::vector<uchar> tiff = CmykTiffOf4Bits();
    WriteBytes(p, std::string(tiff.begin(), tiff.end()));
  }, "CMYK TIFF image of 4-bit");
  refused("CmykTiffOf16Bits", "cmyk16.tif", [](const std::string& p) {
    // 4 x 2 pixels of four 16-bit samples, which OpenCV's codec fails on.
    const std::vector<uchar> tiff = Tiff(
        {{256, 3, 4}, {257, 3, 2}, {258, 3, 16}, {259, 3, 1}, {262, 3, 5}, {277, 3, 4}, {278, 3, 2}},
        std::vector<uchar>(4 * 2 * 4 * 2, 0x5A));
    WriteBytes(p, std::string(tiff.begin(), tiff.end()));
  }, "CMYK TIFF image of 16-bit");
  refused("JpegOf12BitSamples", "twelve.jpg", [](const std::string& p) {
    const std::vector<uchar> jpeg = JpegOf12BitSamples();
    WriteBytes(p, std::string(jpeg.begin(), jpeg.end()));
  }, "12-bit samples");
  refused("TruncatedHeic", "cut.heic", [](const std::string& p) {
    const std::string heic = HeifOf(Mona(), p);
    WriteBytes(p, heic.substr(0, heic.size() * 2 / 3));
  }, "incomplete");
  refused("HeicOfAnUnknownBrand", "brand.heic", [](const std::string& p) {
    std::string heic = HeifOf(Mona(), p);
    // The file-type box: major brand, version, then the compatible ones.
    const std::size_t size = static_cast<unsigned char>(heic[3]);
    // Replaces the major brand at 8 and the compatible ones from 16 on, leaving the version at 12:
    // a box of 24 bytes changes at 8, 16 and 20. `size` is the lowest byte of the box's big-endian
    // length, which suffices while the box is under 256 bytes. The replacement is as long as the
    // original, so later offsets still hold.
    for (std::size_t at = 8; at + 4 <= size; at += 4)
      if (at != 12) heic.replace(at, 4, "zzzz");
    WriteBytes(p, heic);
  }, "not a photo");
  refused("HeicClaimingAHugeSize", "huge.heic", [](const std::string& p) {
    std::string heic = HeifOf(Mona(), p);
    const std::size_t at = FullBoxContents(heic, "ispe");  // width, then height
    PutBigEndian(heic, at, 100000);
    PutBigEndian(heic, at + 4, 100000);
    WriteBytes(p, heic);
  }, "too large");
  opens("OnePixel", "dot.jpg", [](const std::string& p) { WriteBytes(p, Encode(".jpg", Pattern(1, 1))); },
        cv::Size(1, 1), false);
  opens("OneColumn", "column.png",
        [](const std::string& p) { WriteBytes(p, Encode(".png", Pattern(1, 5000))); }, cv::Size(1, 5000),
        false);
  opens("OneRow", "row.png", [](const std::string& p) { WriteBytes(p, Encode(".png", Pattern(5000, 1))); },
        cv::Size(5000, 1), false);
  // The bytes FF and FE cannot occur in UTF-8, and E9 would need continuation bytes after it, so
  // the name is no valid text though Linux accepts it.
  opens("NameNotUtf8", "mona-\xff\xfe-\xe9t\xe9.png",
        [](const std::string& p) { fs::copy_file(kData + "/mona.png", p); }, cv::Size(500, 756), true);
  // The file made here is a sound PNG; the row only carries the flag, and the maker does not
  // delete anything.
  refused("RemovedAfterChoosing", "gone.png",
          [](const std::string& p) { WriteBytes(p, Encode(".png", Pattern(40, 30))); }, "No such file")
      ->removedAfterChoosing = true;
  // The bytes must be written before the permissions go. Root can read a file whatever its mode,
  // so as root the expected refusal would not come.
  refused("NoReadPermission", "locked.png", [](const std::string& p) {
    WriteBytes(p, Encode(".png", Pattern(40, 30)));
    ::chmod(p.c_str(), 0);
  }, "Permission denied")->needsNonRoot = true;
  refused("NamedPipe", "pipe.png", [](const std::string& p) {
    if (::mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("cannot make a pipe " + p);
  }, "not a regular file");
  // The device exists already, so the maker does nothing, and `absolute` makes FixturePath leave
  // out the test's folder.
  refused("Device", "/dev/zero", [](const std::string&) {}, "not a regular file")->absolute = true;
  return rows;
}

}  // namespace

std::vector<uchar> AnimatedWebp(const std::vector<cv::Mat>& frames) { return AnimatedWebpOf(frames); }

std::vector<uchar> CmykTiffOf4Bits() {
  const std::vector<uchar> pixels(4 * 2 * 4 / 2, 0x5A);  // 4 x 2 pixels of four 4-bit samples
  // Width, height, bits, no compression, CMYK, four samples, the rows of its strip.
  return Tiff({{256, 3, 4}, {257, 3, 2}, {258, 3, 4}, {259, 3, 1}, {262, 3, 5}, {277, 3, 4}, {278, 3, 2}}, pixels);
}

std::vector<uchar> JpegOf12BitSamples() {
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", Pattern(8, 8), jpeg);
  // Looks for the baseline frame header, FF C0, from just after the start marker. Two bytes of
  // length follow the marker, so the precision is at `i + 4`. The coded data stays 8-bit: only the
  // header claims 12.
  for (std::size_t i = 2; i + 4 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 4] = 12;  // the frame's sample precision
      break;
    }
  return jpeg;
}

// Built at the first call and kept until the program ends, so references to its rows stay valid.
const std::vector<PhotoFixture>& PhotoFixtures() {
  static const std::vector<PhotoFixture> table = MakeTable();
  return table;
}

std::string FixturePath(const PhotoFixture& fixture, const std::string& folder) {
  return fixture.absolute ? fixture.file : folder + "/" + fixture.file;
}

// Two snapshots of a folder compare equal when nothing in it was added, removed or changed.
std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    struct stat st;
    // lstat does not follow links, so a link is listed as itself. An entry that has gone in the
    // meantime is left out.
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string bytes;
    // Only regular files with the owner's read bit are opened; opening a pipe without a writer
    // would block. Others are listed by mode, in decimal: a regular file with no permissions gives
    // "<mode 32768>".
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR)) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      bytes = s.str();
    } else {
      bytes = "<mode " + std::to_string(st.st_mode) + ">";
    }
    contents.emplace_back(path, bytes);
  }
  // Directory iteration comes in no particular order, so sorting is what makes two snapshots
  // comparable.
  std::sort(contents.begin(), contents.end());
  return contents;
}

std::string FixtureTestName(const PhotoFixture& fixture) {
  std::string name;
  // GoogleTest wants plain letters and digits in a parameterised test's name. The cast matters
  // because isalnum is undefined for negative values, which a plain char can have.
  for (const char* c = fixture.what; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// "/dev/zero" gives "zero", a name without a slash comes back whole, and a path ending in a slash
// gives an empty string.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops at the first byte outside ASCII: the NameNotUtf8 file gives "mona-". Useful where the rest
// of a name may be displayed differently from its bytes.
std::string PrintablePrefix(const std::string& name) {
  std::size_t i = 0;
  while (i < name.size() && static_cast<unsigned char>(name[i]) < 0x80) ++i;
  return name.substr(0, i);
}

// GoogleTest finds this by the argument's namespace and prints the row's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const PhotoFixture& fixture, std::ostream* os) { *os << fixture.what; }

}  // namespace testing_support
