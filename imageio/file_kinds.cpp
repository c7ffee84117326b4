#include "imageio/file_kinds.h"

#include <cstring>

namespace imageio {

bool IsAnimatedWebp(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 21 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBPVP8X", 8) == 0 && (bytes[20] & 0x02) != 0;
}

std::size_t WebpFrameCount(const std::vector<unsigned char>& bytes) {
  std::size_t frames = 0;
  // Chunks follow "RIFF", its size and "WEBP": a tag, a little-endian size
  // and the data, padded to an even length.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::size_t size = bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) |
                             (static_cast<std::size_t>(bytes[at + 7]) << 24);
    if (std::memcmp(bytes.data() + at, "ANMF", 4) == 0) ++frames;
    if (size > bytes.size() - at - 8) break;
    at += 8 + size + (size & 1);
  }
  return frames;
}

}  // namespace imageio
