#pragma once
// Whether a photo file can carry metadata worth opening the metadata module
// for (most photos given to orlena-fx carry none, and the module's
// libraries cost milliseconds to load), and where in a JPEG or PNG it is.
#include <cstddef>
#include <string>
#include <vector>

namespace imageio {

// False only when the file is a JPEG, PNG, WebP or BMP whose structure shows
// none of the parts that hold metadata (for JPEG the APP1, APP2 and APP13
// segments and comments before the first scan; for PNG the text, eXIf and
// iCCP chunks; for WebP its extended form; BMP never holds any). True for every other file, and for one
// whose structure is odd, so that the metadata library has the last word.
bool MayCarryMetadata(const std::vector<unsigned char>& bytes);

// One of those parts: a JPEG segment (marker and length included) or a PNG
// chunk (length, type, data and checksum).
struct MetadataPart {
  std::size_t offset = 0, size = 0;
  std::string what;  // "EXIF", "XMP", "IPTC", "colour profile", "comment" or "text"
  // Where a JPEG's APP13 segment holds Photoshop's image resources, the
  // offset and size of those resources within the file.
  std::size_t resourcesOffset = 0, resourcesSize = 0;
};

// The parts of a JPEG (up to its first scan) or a PNG (up to its end) that
// hold metadata, in file order; as many as the structure allows before it
// turns odd. None for any other format.
std::vector<MetadataPart> MetadataParts(const std::vector<unsigned char>& bytes);

// The chunks of a PNG that say how its samples map to colours without a
// profile (gAMA, cHRM, sRGB), as stored, one after another; none for any
// other format.
std::vector<unsigned char> PngColourChunks(const std::vector<unsigned char>& bytes);

// `bytes` without `part`.
std::vector<unsigned char> Without(const std::vector<unsigned char>& bytes, const MetadataPart& part);

}  // namespace imageio
