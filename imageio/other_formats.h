#pragma once
// OpenCV's image codecs for the formats the native codecs leave alone (TIFF,
// WebP, PNM, JPEG 2000, OpenEXR ...), and libheif for HEIC and AVIF, loaded
// the first time such a file comes: linking them would cost every start of
// the program 60 ms or more. They live in a small module installed beside
// the executables.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imageio/heif_format.h"

namespace imageio {

// File name of the module, looked for in the running executable's folder.
extern const char kOtherFormatsModule[];

struct OtherFormatsResult {
  enum Status {
    Ok,
    Empty,        // the decoder refused the data, or the encoder the image
    Threw,
    Unavailable,
    TooLarge,     // beyond the size limit: not decoded
    Incomplete,   // the file ends before the picture does
  } status = Empty;
  // cv::Exception::err or libheif's message for Threw and Empty; why the
  // module is missing for Unavailable; "W x H" for TooLarge.
  std::string error;
};

// cv::imdecode(bytes, flags) through the module.
OtherFormatsResult DecodeOtherFormat(const std::vector<uchar>& bytes, int flags, cv::Mat* image);

// cv::imencode(extension, image, *encoded) through the module; Empty when it
// returned false.
OtherFormatsResult EncodeOtherFormat(const std::string& extension, const cv::Mat& image,
                                     std::vector<uchar>* encoded);

// A HEIF file's primary image, turned upright by the file's own
// transformations, as 8-bit BGR; one beyond WithinSizeLimit is refused
// before it is decoded.
OtherFormatsResult DecodeHeif(const std::vector<uchar>& bytes, cv::Mat* image);

// The same as 8-bit BGRA, where the primary image has an alpha plane;
// Empty where it has none.
OtherFormatsResult DecodeHeifWithAlpha(const std::vector<uchar>& bytes, cv::Mat* image);

// The metadata of a HEIF file's primary image.
OtherFormatsResult ReadHeifMetadata(const std::vector<uchar>& bytes, MetadataBlocks* blocks);

// `image` (8-bit grey, BGR or BGRA) as HEIC, or AVIF for ".avif", carrying
// `blocks`; what of them could not be put in is said in `dropped`.
OtherFormatsResult EncodeHeif(const std::string& extension, const cv::Mat& image, const MetadataBlocks& blocks,
                              std::vector<uchar>* encoded, std::string* dropped);

// Whether the module has been loaded in this process.
bool OtherFormatsLoaded();

}  // namespace imageio
