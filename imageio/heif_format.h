#pragma once
// HEIF files (HEIC from phones, AVIF) told apart before any codec loads,
// and the metadata they carry as the blocks libheif reads and writes.
#include <string>
#include <vector>

namespace imageio {

// Whether `bytes` start with the file-type box of a HEIF still image: a
// major or compatible brand of HEIC, HEIF or AVIF.
bool LooksLikeHeif(const std::vector<unsigned char>& bytes);

// Whether `extension` (".heic") names a HEIF format; AV1 for ".avif", HEVC
// for the others.
bool IsHeifExtension(const std::string& extension);
bool IsAvifExtension(const std::string& extension);

// Metadata as a HEIF file holds it.
struct MetadataBlocks {
  std::vector<unsigned char> exif;        // a TIFF structure, from its byte-order mark
  std::vector<unsigned char> xmp;         // an XMP packet
  std::vector<unsigned char> iccProfile;  // an ICC profile

  bool Empty() const { return exif.empty() && xmp.empty() && iccProfile.empty(); }
};

}  // namespace imageio
