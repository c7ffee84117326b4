// The module that other_formats.cpp loads: the only code of ours linked with
// OpenCV's image codecs. Nothing is thrown across the boundary.
#include <opencv2/imgcodecs.hpp>

#include <new>
#include <string>
#include <vector>

#include "imageio/cmyk_tiff.h"
#include "imageio/module_decoders.h"

// 0 decoded or encoded, 1 OpenCV returned empty or false (or a file it
// cannot read was refused, `error` saying what it is), 2 it threw (`error`
// holds its message), 3 too large ("W x H" in `error`). CMYK TIFFs go
// through their profile; animated WebPs and TIFFs of odd sample depths go
// to decoders of our own (module_decoders.h).
extern "C" __attribute__((visibility("default"))) int orlena_other_decode(const std::vector<uchar>* bytes, int flags,
                                                                        cv::Mat* image, std::string* error) {
  try {
    if (flags == cv::IMREAD_COLOR && imageio::DecodeCmykTiffThroughProfile(*bytes, image)) return 0;
    if (imageio::IsAnimatedWebp(*bytes)) return imageio::DecodeFirstWebpFrame(*bytes, flags, image, error);
    if (imageio::IsOddTiff(*bytes)) return imageio::DecodeOddTiff(*bytes, flags, image, error);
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
