#include "imageio/metadata_presence.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace imageio {
namespace {

using Bytes = std::vector<unsigned char>;

bool StartsWith(const Bytes& b, const char* signature, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), signature, n) == 0;
}

bool Holds(const Bytes& b, std::size_t at, std::size_t end, const char* text, std::size_t n) {
  return at + n <= end && std::memcmp(&b[at], text, n) == 0;
}

// Walks the segments up to the first scan or the end of the image, where
// the metadata library stops looking too, giving each its marker, start and
// end. False when the structure turns odd before the scan.
bool WalkJpeg(const Bytes& b, const std::function<void(unsigned char, std::size_t, std::size_t)>& segment) {
  std::size_t pos = 2;  // after the start-of-image marker
  while (pos < b.size()) {
    if (b[pos] != 0xFF) return false;
    const std::size_t start = pos;
    while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) return false;
    const unsigned char marker = b[pos++];
    if (marker == 0xDA || marker == 0xD9) return true;  // start of scan, end of image
    const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (standalone) continue;
    if (pos + 2 > b.size()) return false;
    const std::size_t length = (std::size_t{b[pos]} << 8) | b[pos + 1];
    if (length < 2 || pos + length > b.size()) return false;
    segment(marker, start, pos + length);
    pos += length;
  }
  return false;
}

std::uint32_t BigEndian32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Walks the chunks up to IEND, giving each its type's start, its start and
// end. False when the structure turns odd first.
bool WalkPng(const Bytes& b, const std::function<void(std::size_t, std::size_t, std::size_t)>& chunk) {
  std::size_t pos = 8;  // after the signature
  while (pos + 8 <= b.size()) {
    const std::uint32_t length = BigEndian32(b, pos);
    if (std::memcmp(&b[pos + 4], "IEND", 4) == 0) return true;
    if (length > 0x7FFFFFFFu) return false;  // the largest a chunk may be
    const std::size_t end = pos + 12 + std::size_t{length};  // length, type, data, CRC
    if (end > b.size()) return false;
    chunk(pos + 4, pos, end);
    pos = end;
  }
  return false;
}

bool IsMetadataMarker(unsigned char marker) {
  return marker == 0xE1 || marker == 0xE2 || marker == 0xED || marker == 0xFE;  // Exif, XMP; ICC; IPTC; comment
}

bool IsMetadataChunk(const Bytes& b, std::size_t type) {
  for (const char* kind : {"tEXt", "zTXt", "iTXt", "eXIf", "iCCP"}) {
    if (std::memcmp(&b[type], kind, 4) == 0) return true;
  }
  return false;
}

std::vector<MetadataPart> JpegParts(const Bytes& b) {
  std::vector<MetadataPart> parts;
  WalkJpeg(b, [&](unsigned char marker, std::size_t start, std::size_t end) {
    if (!IsMetadataMarker(marker)) return;
    const std::size_t body = start + 4;
    MetadataPart part;
    part.offset = start;
    part.size = end - start;
    if (marker == 0xE1 && Holds(b, body, end, "Exif\0", 5)) {
      part.what = "EXIF";
    } else if (marker == 0xE1 && Holds(b, body, end, "http://ns.adobe.com/xap/1.0/\0", 29)) {
      part.what = "XMP";
    } else if (marker == 0xE2 && Holds(b, body, end, "ICC_PROFILE\0", 12)) {
      part.what = "colour profile";
    } else if (marker == 0xED && Holds(b, body, end, "Photoshop 3.0\0", 14)) {
      part.what = "IPTC";
      part.resourcesOffset = body + 14;
      part.resourcesSize = end - part.resourcesOffset;
    } else if (marker == 0xFE) {
      part.what = "comment";
    } else {
      return;
    }
    parts.push_back(part);
  });
  return parts;
}

std::vector<MetadataPart> PngParts(const Bytes& b) {
  std::vector<MetadataPart> parts;
  WalkPng(b, [&](std::size_t type, std::size_t start, std::size_t end) {
    if (!IsMetadataChunk(b, type)) return;
    MetadataPart part;
    part.offset = start;
    part.size = end - start;
    const std::string keyword(reinterpret_cast<const char*>(&b[type + 4]),
                              strnlen(reinterpret_cast<const char*>(&b[type + 4]), end - 4 - (type + 4)));
    if (std::memcmp(&b[type], "iCCP", 4) == 0) {
      part.what = "colour profile";
    } else if (std::memcmp(&b[type], "eXIf", 4) == 0 || keyword == "Raw profile type exif" ||
               keyword == "Raw profile type APP1") {
      part.what = "EXIF";
    } else if (keyword == "Raw profile type iptc") {
      part.what = "IPTC";
    } else if (keyword == "XML:com.adobe.xmp" || keyword == "Raw profile type xmp") {
      part.what = "XMP";
    } else {
      part.what = "text";
    }
    parts.push_back(part);
  });
  return parts;
}

}  // namespace

Bytes PngColourChunks(const Bytes& bytes) {
  Bytes chunks;
  if (!StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return chunks;
  bool beforePixels = true;  // where they belong; one after IDAT is no colour of these pixels
  WalkPng(bytes, [&](std::size_t type, std::size_t start, std::size_t end) {
    if (std::memcmp(&bytes[type], "IDAT", 4) == 0) beforePixels = false;
    if (!beforePixels) return;
    for (const char* kind : {"gAMA", "cHRM", "sRGB"}) {
      if (std::memcmp(&bytes[type], kind, 4) == 0)
        chunks.insert(chunks.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                      bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
  });
  return chunks;
}

bool MayCarryMetadata(const Bytes& bytes) {
  bool any = false;
  if (StartsWith(bytes, "\xFF\xD8", 2)) {
    const bool whole = WalkJpeg(bytes, [&](unsigned char marker, std::size_t, std::size_t) {
      any = any || IsMetadataMarker(marker);
    });
    return any || !whole;
  }
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) {
    const bool whole = WalkPng(bytes, [&](std::size_t type, std::size_t, std::size_t) {
      any = any || IsMetadataChunk(bytes, type);
    });
    return any || !whole;
  }
  if (StartsWith(bytes, "BM", 2)) return false;
  // A WebP holds metadata only in its extended form, which opens with a
  // VP8X chunk; the simple forms are the picture alone.
  if (bytes.size() >= 16 && StartsWith(bytes, "RIFF", 4) && std::memcmp(&bytes[8], "WEBP", 4) == 0)
    return std::memcmp(&bytes[12], "VP8X", 4) == 0;
  return true;
}

std::vector<MetadataPart> MetadataParts(const Bytes& bytes) {
  if (StartsWith(bytes, "\xFF\xD8", 2)) return JpegParts(bytes);
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return PngParts(bytes);
  return {};
}

Bytes Without(const Bytes& bytes, const MetadataPart& part) {
  Bytes without(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(part.offset));
  without.insert(without.end(), bytes.begin() + static_cast<std::ptrdiff_t>(part.offset + part.size), bytes.end());
  return without;
}

}  // namespace imageio
