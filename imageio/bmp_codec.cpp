// BMP as OpenCV's own codec writes it, and read in the forms most files
// take: uncompressed 8-bit with a palette, 24-bit and 32-bit, bottom-up or
// top-down, and 16-bit bit fields that OpenCV's codec does not read.
// Run-length, 1-, 4- and other 16-bit forms, OS/2 headers and anything cut
// short are left to OpenCV's codec (NotHandled), which then decides alone.
#include <cstring>

#include "imageio/codec_parts.h"

namespace imageio {
namespace {

long LittleEndian32(const std::vector<uchar>& b, std::size_t at) {
  const unsigned long v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned long>(b[at + 3]) << 24);
  return static_cast<long>(static_cast<int32_t>(v));  // signed, as OpenCV reads it
}

void PutLittleEndian(std::vector<uchar>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uchar>(v >> (8 * i)));
}

// One channel of a 16-bit pixel under `mask`, widened to 8 bits.
struct Field {
  explicit Field(uint32_t mask) : mask(mask) {
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    max = mask;
  }
  uchar Of(uint32_t pixel) const {
    return max ? static_cast<uchar>((((pixel & mask) >> shift) * 255 + max / 2) / max) : 0;
  }
  uint32_t mask;
  int shift = 0;
  uint32_t max = 0;
};

// 16-bit pixels with bit fields other than the 5-5-5 and 5-6-5 that OpenCV's
// codec reads (2-3-1, 4-4-4 with alpha ...); the masks follow the 40-byte
// header, where the larger headers hold them too.
Decoded DecodeOddBitFields16(const std::vector<uchar>& b, long offset, long width, long signedHeight) {
  Decoded result;
  const auto mask = [&](std::size_t at) { return static_cast<uint32_t>(LittleEndian32(b, at)); };
  const uint32_t red = mask(54), green = mask(58), blue = mask(62);
  const bool known = blue == 0x1F && ((red == 0x7C00 && green == 0x3E0) || (red == 0xF800 && green == 0x7E0));
  if (known || (red | green | blue) == 0 || ((red | green | blue) >> 16) != 0) return result;
  const long height = signedHeight < 0 ? -signedHeight : signedHeight;
  if (!WithinSizeLimit(width, height)) {
    result.status = Decoded::TooLarge;
    return result;
  }
  const std::size_t pitch = (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t(3);
  if (static_cast<std::size_t>(offset) + pitch * static_cast<std::size_t>(height) > b.size()) return result;
  const Field r(red), g(green), bl(blue);
  cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  for (int y = 0; y < image.rows; ++y) {
    const uchar* src = b.data() + offset + pitch * static_cast<std::size_t>(y);
    cv::Vec3b* dst = image.ptr<cv::Vec3b>(signedHeight > 0 ? image.rows - 1 - y : y);
    for (long x = 0; x < width; ++x) {
      const uint32_t pixel = src[2 * x] | (src[2 * x + 1] << 8);
      dst[x] = cv::Vec3b(bl.Of(pixel), g.Of(pixel), r.Of(pixel));
    }
  }
  result.status = Decoded::Ok;
  result.image = image;
  return result;
}

}  // namespace

Decoded DecodeBmp(const std::vector<uchar>& b) {
  Decoded result;  // NotHandled
  const std::size_t fileHeader = 14;
  if (b.size() < fileHeader + 40) return result;
  const long offset = LittleEndian32(b, 10);
  const long headerSize = LittleEndian32(b, 14);
  const long width = LittleEndian32(b, 18);
  const long signedHeight = LittleEndian32(b, 22);
  const long bpp = static_cast<long>(static_cast<unsigned long>(LittleEndian32(b, 26)) >> 16);  // planes ignored
  const long compression = LittleEndian32(b, 30);
  const long coloursUsed = LittleEndian32(b, 46);
  const bool rgb = compression == 0, bitFields = compression == 3;
  if (headerSize < 40 || headerSize > 1024 || width <= 0 || signedHeight == 0 || offset < 0) return result;
  if (bitFields && bpp == 16 && b.size() >= 66) return DecodeOddBitFields16(b, offset, width, signedHeight);
  if (!((rgb && (bpp == 8 || bpp == 24 || bpp == 32)) || (bitFields && bpp == 32))) return result;

  // The palette follows the header; entries it does not list are black.
  uchar palette[256][4] = {};
  if (bpp == 8) {
    if (coloursUsed < 0 || coloursUsed > 256) return result;
    const std::size_t entries = coloursUsed == 0 ? 256 : static_cast<std::size_t>(coloursUsed);
    const std::size_t at = fileHeader + static_cast<std::size_t>(headerSize);
    if (at + entries * 4 > b.size()) return result;
    std::memcpy(palette, b.data() + at, entries * 4);
  }
  const long height = signedHeight < 0 ? -signedHeight : signedHeight;
  if (!WithinSizeLimit(width, height)) {
    result.status = Decoded::TooLarge;
    return result;
  }
  const std::size_t pitch = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 7) / 8 + 3) & ~std::size_t(3);
  if (static_cast<std::size_t>(offset) + pitch * static_cast<std::size_t>(height) > b.size()) return result;

  cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  for (int y = 0; y < image.rows; ++y) {
    const uchar* src = b.data() + offset + pitch * static_cast<std::size_t>(y);
    // Rows run from the bottom up unless the height is negative.
    uchar* dst = image.ptr<uchar>(signedHeight > 0 ? image.rows - 1 - y : y);
    if (bpp == 24) {
      std::memcpy(dst, src, static_cast<std::size_t>(width) * 3);
    } else if (bpp == 32) {
      for (long x = 0; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
    } else {
      for (long x = 0; x < width; ++x, dst += 3) std::memcpy(dst, palette[src[x]], 3);
    }
  }
  result.status = Decoded::Ok;
  result.image = image;
  return result;
}

// A 40-byte info header, no compression, rows bottom-up and padded to four
// bytes; one channel gets a grey palette of 256 entries.
bool EncodeBmp(const cv::Mat& image, std::vector<uchar>* encoded) {
  const int channels = image.channels();
  const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * static_cast<std::size_t>(channels);
  const std::size_t pitch = (rowBytes + 3) & ~std::size_t(3);
  const uint32_t paletteSize = channels > 1 ? 0 : 1024;
  const uint32_t headerSize = 14 + 40 + paletteSize;
  const std::size_t fileSize = pitch * static_cast<std::size_t>(image.rows) + headerSize;
  if (fileSize > 0x7FFFFFFFu) return false;
  std::vector<uchar> out;
  out.reserve(fileSize);
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, static_cast<uint32_t>(fileSize), 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, headerSize, 4);
  PutLittleEndian(out, 40, 4);
  PutLittleEndian(out, static_cast<uint32_t>(image.cols), 4);
  PutLittleEndian(out, static_cast<uint32_t>(image.rows), 4);
  PutLittleEndian(out, 1, 2);
  PutLittleEndian(out, static_cast<uint32_t>(channels << 3), 2);
  for (int i = 0; i < 6; ++i) PutLittleEndian(out, 0, 4);
  if (channels == 1) {
    for (int i = 0; i < 256; ++i) {
      const uchar grey = static_cast<uchar>(i);
      out.insert(out.end(), {grey, grey, grey, 0});
    }
  }
  for (int y = image.rows - 1; y >= 0; --y) {
    const uchar* row = image.ptr<uchar>(y);
    out.insert(out.end(), row, row + rowBytes);
    out.insert(out.end(), pitch - rowBytes, 0);
  }
  encoded->swap(out);
  return true;
}

}  // namespace imageio
