#pragma once
// Photos with metadata, made with Exiv2 from the test photos, and two
// readers of what a written file carries: the Exiv2 library and the exiv2
// command-line tool, which we did not write either.
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace testing_support {

// What a fixture carries, besides the adjusted tags below.
extern const std::map<std::string, std::string> kKeptTags;
extern const std::string kComment;

// Writes `pixels` to `path` (the extension names the format), then adds with
// Exiv2: the EXIF of kKeptTags (camera, date, GPS position, author,
// copyright) with Orientation `orientation`, the pixel dimensions of
// `pixels` and a thumbnail; the IPTC and XMP of kKeptTags, XMP's
// orientation and dimensions; kComment; and `iccProfile` unless empty.
void WritePhotoWithMetadata(const std::string& path, const cv::Mat& pixels, int orientation,
                            const std::vector<unsigned char>& iccProfile);

// The ICC profile that tests/data/mona.png carries (an RGB one).
std::vector<unsigned char> MonaIccProfile();

// Breaks the compressed EXIF of a PNG that WritePhotoWithMetadata made,
// keeping the chunk's checksum right: the image decoder skips it, Exiv2
// cannot read it.
void BreakPngExif(const std::string& path);

// What a file carries, as one reader sees it.
struct SeenMetadata {
  std::map<std::string, std::string> tags;  // EXIF, IPTC, XMP: key to value
  std::vector<unsigned char> iccProfile;
  std::string comment;
  std::vector<unsigned char> thumbnail;  // the EXIF thumbnail's JPEG (the library reads it)
};

// As the Exiv2 library reads it.
SeenMetadata ReadWithExiv2Library(const std::string& path);
// As the exiv2 command-line tool prints it (-Pkv, -pC, -pc).
SeenMetadata ReadWithExiv2Tool(const std::string& path);
// What exiftool reads in a PNG's eXIf chunk, as its verbose listing gives
// it ("| | 0)  Orientation = 1" a line); empty when the file has none.
std::string PngExifChunkAsExiftoolReads(const std::string& path);
// The colour profile as ImageMagick (libpng, libjpeg) reads it.
std::vector<unsigned char> ProfileAsImageMagickReads(const std::string& path);

// Checks that `jpeg` is an EXIF thumbnail made from a picture of `written`:
// a JPEG of its shape, at most 160 pixels a side. With `picture`, that it
// shows it (not the photo as it was before a turn or a crop).
void ExpectThumbnailOf(const std::vector<unsigned char>& jpeg, cv::Size written, const cv::Mat& picture = cv::Mat());

// AllButExif: a source whose EXIF cannot be read keeps the rest.
enum class Kept { Everything, AllButProfile, AllButExif, Nothing };

// Checks what `reader` sees in a file written at `size` from a photo that
// WritePhotoWithMetadata made with `profile`: the tags of kKeptTags, the
// comment and (for Everything) the profile kept; orientation 1, the
// dimensions `size` and no thumbnail. Or nothing at all.
void ExpectKept(const SeenMetadata& seen, Kept kept, cv::Size size, const std::vector<unsigned char>& profile,
                const std::string& reader);

}  // namespace testing_support
