#include "imageio/native_codecs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "imageio/codec_parts.h"

namespace imageio {
namespace {

bool StartsWith(const std::vector<uchar>& bytes, const char* magic, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// OpenCV's reading of its size variables: a number, perhaps with KB, MB or GB.
unsigned long long SizeSetting(const char* name, unsigned long long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return fallback;
  if (!std::strcmp(end, "KB")) value <<= 10;
  else if (!std::strcmp(end, "MB")) value <<= 20;
  else if (!std::strcmp(end, "GB")) value <<= 30;
  return value;
}

// A TIFF-structured block read as OpenCV's Exif reader reads it: the first
// directory only, entries in order, each tag it knows parsed, and any read
// past the end stopping the parse with the entries read so far.
class ExifBlock {
 public:
  ExifBlock(const uchar* data, std::size_t size) : d_(data), n_(size) {
    intel_ = n_ >= 1 && (n_ == 1 || d_[0] == d_[1]) && d_[0] == 'I';
  }

  int Orientation() const {
    int orientation = 0;
    try {
      if (U16(2) != 42) return 0;
      std::size_t at = U32(4);
      const std::size_t entries = U16(at);
      at += 2;
      for (std::size_t i = 0; i < entries; ++i, at += 12) {
        const unsigned tag = U16(at);
        if (tag == 0x0112) {
          // The first entry for a tag is the one that counts.
          if (!orientation) orientation = U16(at + 8) ? U16(at + 8) : -1;
        } else {
          CheckKnownTag(tag, at);
        }
      }
    } catch (const std::out_of_range&) {
    }
    return orientation > 0 ? orientation : 0;
  }

 private:
  // The tags OpenCV parses besides the orientation; reading them can fail.
  void CheckKnownTag(unsigned tag, std::size_t at) const {
    switch (tag) {
      case 0x010E: case 0x010F: case 0x0110: case 0x0131: case 0x0132: case 0x8298: {  // text
        const std::size_t count = U32(at + 4);
        std::size_t dataAt = 8;
        if (count > 4) dataAt = U32(at + 8);
        if (dataAt > n_ || dataAt + count > n_) throw std::out_of_range("exif");
        break;
      }
      case 0x011A: case 0x011B: {  // one rational
        const std::size_t dataAt = U32(at + 8);
        U32(dataAt);
        U32(dataAt + 4);
        break;
      }
      case 0x0128: case 0x0213:  // resolution unit, YCbCr positioning
        U16(at + 8);
        break;
      case 0x013E: Rationals(at, 2); break;  // white point
      case 0x013F: Rationals(at, 6); break;  // primary chromaticities
      case 0x0211: Rationals(at, 3); break;  // YCbCr coefficients
      case 0x0214: Rationals(at, 6); break;  // reference black and white
      case 0x8769: U32(at + 8); break;       // Exif directory offset
      default: break;
    }
  }
  void Rationals(std::size_t at, std::size_t count) const {
    const std::size_t dataAt = U32(at + 8);
    for (std::size_t i = 0; i < count; ++i) {
      U32(dataAt + 8 * i);
      U32(dataAt + 8 * i + 4);
    }
  }
  unsigned U16(std::size_t at) const {
    if (at + 1 >= n_) throw std::out_of_range("exif");
    return intel_ ? d_[at] | (d_[at + 1] << 8) : (d_[at] << 8) | d_[at + 1];
  }
  std::size_t U32(std::size_t at) const {
    if (at + 3 >= n_) throw std::out_of_range("exif");
    const uint32_t v = intel_ ? d_[at] | (d_[at + 1] << 8) | (d_[at + 2] << 16) | (uint32_t(d_[at + 3]) << 24)
                              : (uint32_t(d_[at]) << 24) | (d_[at + 1] << 16) | (d_[at + 2] << 8) | d_[at + 3];
    return v;
  }

  const uchar* d_;
  std::size_t n_;
  bool intel_;
};

// The extension as OpenCV matches it: the letters and digits after the last
// dot, in any case.
std::string Lowered(const std::string& extension) {
  const std::size_t dot = extension.rfind('.');
  std::string ext;
  for (std::size_t i = dot == std::string::npos ? 0 : dot + 1;
       i < extension.size() && std::isalnum(static_cast<unsigned char>(extension[i])); ++i)
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));
  return ext;
}

}  // namespace

bool WithinSizeLimit(long width, long height) {
  static const unsigned long long maxWidth = SizeSetting("OPENCV_IO_MAX_IMAGE_WIDTH", 1ull << 20);
  static const unsigned long long maxHeight = SizeSetting("OPENCV_IO_MAX_IMAGE_HEIGHT", 1ull << 20);
  static const unsigned long long maxPixels = SizeSetting("OPENCV_IO_MAX_IMAGE_PIXELS", 1ull << 30);
  if (width <= 0 || height <= 0) return false;
  const auto w = static_cast<unsigned long long>(width), h = static_cast<unsigned long long>(height);
  return w <= maxWidth && h <= maxHeight && w * h <= maxPixels;
}

int ExifOrientation(const uchar* data, std::size_t size) {
  if (!data || size == 0) return 0;
  const int orientation = ExifBlock(data, size).Orientation();
  return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

void ApplyOrientation(int orientation, cv::Mat& image) {
  switch (orientation) {
    case 2: cv::flip(image, image, 1); break;
    case 3: cv::flip(image, image, -1); break;
    case 4: cv::flip(image, image, 0); break;
    case 5: cv::transpose(image, image); break;
    case 6: cv::transpose(image, image); cv::flip(image, image, 1); break;
    case 7: cv::transpose(image, image); cv::flip(image, image, -1); break;
    case 8: cv::transpose(image, image); cv::flip(image, image, 0); break;
    default: break;  // 1 and anything unknown: as stored
  }
}

Decoded DecodeNative(const std::vector<uchar>& bytes, bool applyOrientation) {
  // The signatures OpenCV tells these formats by.
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return DecodeJpeg(bytes, applyOrientation);
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(bytes, applyOrientation);
  if (StartsWith(bytes, "BM", 2)) return DecodeBmp(bytes);
  return Decoded();
}

cv::Mat DecodeNativeSamples(const std::vector<uchar>& bytes, bool applyOrientation) {
  if (!StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return {};
  return DecodePngSamples(bytes, applyOrientation);
}

bool EncodeNative(const std::string& extension, const cv::Mat& image, std::vector<uchar>* encoded) {
  if (image.empty()) return false;
  const std::string ext = Lowered(extension);
  if (ext == "png" && (image.depth() == CV_8U || image.depth() == CV_16U) && image.channels() <= 4)
    return EncodePng(image, encoded);
  if (image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) return false;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return EncodeJpeg(image, encoded);
  if (ext == "png") return EncodePng(image, encoded);
  if (ext == "bmp" || ext == "dib") return EncodeBmp(image, encoded);
  return false;
}

}  // namespace imageio
