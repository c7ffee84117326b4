// The module that other_formats.cpp loads: the only code of ours linked with
// OpenCV's image codecs. Nothing is thrown across the boundary.
#include <opencv2/imgcodecs.hpp>

#include <new>
#include <string>
#include <vector>

#include "imageio/cmyk_tiff.h"

// 0 decoded or encoded, 1 OpenCV returned empty or false, 2 it threw
// (`error` holds its message).
extern "C" __attribute__((visibility("default"))) int orlena_other_decode(const std::vector<uchar>* bytes, int flags,
                                                                        cv::Mat* image, std::string* error) {
  try {
    if (flags == cv::IMREAD_COLOR && imageio::DecodeCmykTiffThroughProfile(*bytes, image)) return 0;
    *image = cv::imdecode(*bytes, flags);
    return image->empty() ? 1 : 0;
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
  }
  return 2;
}

extern "C" __attribute__((visibility("default"))) int orlena_other_encode(const std::string* extension,
                                                                        const cv::Mat* image,
                                                                        std::vector<uchar>* encoded,
                                                                        std::string* error) {
  try {
    return cv::imencode(*extension, *image, *encoded) ? 0 : 1;
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
  }
  return 2;
}
