#pragma once
// HEIC and AVIF photos for the tests, made with libheif's own tools
// (heif-enc, heif-convert, heif-info) and read back with exiftool: readers
// and writers that are not ours.
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace testing_support {

// Runs heif-enc on `source` (a JPEG or PNG; its EXIF, XMP and profile go
// along) with `options`, writing `heif` (".avif" makes AVIF).
void HeifEnc(const std::string& source, const std::string& heif, const std::string& options = "");

// `pixels` as a HEIF whose coded image lies as stored, with irot/imir boxes
// that turn it for showing as the EXIF `orientation` would; made with
// libheif's encoder, whose options write those boxes (heif-enc 1.15 cannot).
void WriteTurnedHeif(const std::string& path, const cv::Mat& pixels, int orientation);

// The photo as heif-convert decodes it, in the form "Open" gives a PNG:
// 8-bit BGR, alpha left out, 16 bits cut to their upper 8.
cv::Mat AsHeifConvertShows(const std::string& heif);

// What heif-info says of the file: "brand" (main brand), "size" ("WxH" of
// the primary image), "exif" and "xmp" ("yes" or "no").
std::map<std::string, std::string> HeifInfo(const std::string& heif);

// Every tag exiftool reads, as "Group:Tag" (IFD0:Make, GPS:GPSLatitude,
// XMP-photoshop:City ...) to its plain value.
std::map<std::string, std::string> ExiftoolTags(const std::string& path);
// The ICC profile as exiftool extracts it; empty for none.
std::vector<unsigned char> ExiftoolProfile(const std::string& path);

}  // namespace testing_support
