#include "imageio/metadata_presence.h"

#include <cstdint>
#include <cstring>

namespace imageio {
namespace {

using Bytes = std::vector<unsigned char>;

// Walks the segments up to the first scan or the end of the image, where
// the metadata library stops looking too.
bool JpegMayCarryMetadata(const Bytes& b) {
  std::size_t pos = 2;  // after the start-of-image marker
  while (pos < b.size()) {
    if (b[pos] != 0xFF) return true;
    while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) return true;
    const unsigned char marker = b[pos++];
    switch (marker) {
      case 0xDA:  // start of scan
      case 0xD9:  // end of image
        return false;
      case 0xE1:  // Exif, XMP
      case 0xE2:  // ICC profile
      case 0xED:  // IPTC
      case 0xFE:  // comment
        return true;
      default:
        break;
    }
    const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (standalone) continue;
    if (pos + 2 > b.size()) return true;
    const std::size_t length = (std::size_t{b[pos]} << 8) | b[pos + 1];
    if (length < 2) return true;
    pos += length;
  }
  return true;
}

bool PngMayCarryMetadata(const Bytes& b) {
  std::size_t pos = 8;  // after the signature
  while (pos + 8 <= b.size()) {
    const std::uint32_t length = (std::uint32_t{b[pos]} << 24) | (std::uint32_t{b[pos + 1]} << 16) |
                                 (std::uint32_t{b[pos + 2]} << 8) | b[pos + 3];
    const char* type = reinterpret_cast<const char*>(&b[pos + 4]);
    if (std::memcmp(type, "IEND", 4) == 0) return false;
    for (const char* kind : {"tEXt", "zTXt", "iTXt", "eXIf", "iCCP"}) {
      if (std::memcmp(type, kind, 4) == 0) return true;
    }
    if (length > 0x7FFFFFFFu) return true;  // the largest a chunk may be
    pos += 12 + std::size_t{length};  // length, type, data, CRC
  }
  return true;
}

bool StartsWith(const Bytes& b, const char* signature, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), signature, n) == 0;
}

}  // namespace

bool MayCarryMetadata(const Bytes& bytes) {
  if (StartsWith(bytes, "\xFF\xD8", 2)) return JpegMayCarryMetadata(bytes);
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return PngMayCarryMetadata(bytes);
  if (StartsWith(bytes, "BM", 2)) return false;
  return true;
}

}  // namespace imageio
