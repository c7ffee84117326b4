#include "imageio/heif_format.h"

#include <cctype>
#include <cstring>

namespace imageio {
namespace {

std::string Lowered(const std::string& text) {
  std::string lowered;
  for (char c : text) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The brands of still images and image sequences in HEVC and AV1, and the
// generic image brands they are often listed under.
bool IsHeifBrand(const unsigned char* brand) {
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                        "mif1", "msf1", "avif", "avis"};
  for (const char* known : kBrands)
    if (std::memcmp(brand, known, 4) == 0) return true;
  return false;
}

}  // namespace

bool LooksLikeHeif(const std::vector<unsigned char>& b) {
  // size, "ftyp", major brand, minor version, compatible brands
  if (b.size() < 16 || std::memcmp(b.data() + 4, "ftyp", 4) != 0) return false;
  const std::size_t size = (std::size_t{b[0]} << 24) | (std::size_t{b[1]} << 16) | (std::size_t{b[2]} << 8) | b[3];
  if (size < 16 || size > b.size()) return false;
  if (IsHeifBrand(b.data() + 8)) return true;
  for (std::size_t at = 16; at + 4 <= size; at += 4)
    if (IsHeifBrand(b.data() + at)) return true;
  return false;
}

bool IsHeifExtension(const std::string& extension) {
  const std::string e = Lowered(extension);
  return e == ".heic" || e == ".heif" || e == ".hif" || e == ".avif";
}

bool IsAvifExtension(const std::string& extension) { return Lowered(extension) == ".avif"; }

}  // namespace imageio
