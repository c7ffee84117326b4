#pragma once
// OpenCV's image codecs for the formats the native codecs leave alone (TIFF,
// WebP, PNM, JPEG 2000, OpenEXR ...), loaded the first time such a file
// comes: linking them would cost every start of the program 60 ms or more.
// They live in a small module installed beside the executables.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

// File name of the module, looked for in the running executable's folder.
extern const char kOtherFormatsModule[];

struct OtherFormatsResult {
  enum Status { Ok, Empty, Threw, Unavailable } status = Empty;
  std::string error;  // cv::Exception::err for Threw; why the module is missing for Unavailable
};

// cv::imdecode(bytes, flags) through the module.
OtherFormatsResult DecodeOtherFormat(const std::vector<uchar>& bytes, int flags, cv::Mat* image);

// cv::imencode(extension, image, *encoded) through the module; Empty when it
// returned false.
OtherFormatsResult EncodeOtherFormat(const std::string& extension, const cv::Mat& image,
                                     std::vector<uchar>* encoded);

// Whether the module has been loaded in this process.
bool OtherFormatsLoaded();

}  // namespace imageio
