// JPEG through libjpeg, called as OpenCV's codec calls it: the same source
// and destination managers, colour spaces, settings and call order, so the
// same library gives the same pixels and the same file.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "imageio/codec_parts.h"
#include "imageio/colour_profile.h"
#include "imageio/jpeg_parts.h"

namespace imageio {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Warnings still go to stderr through the library's own handler, as with
// OpenCV; only a fatal error leaves the decoder.
void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg's own CMYK output is inverted for the Adobe files it meets;
// OpenCV folds the K in with this integer formula.
void CmykRowToBgr(const uchar* cmyk, uchar* bgr, int width) {
  for (int i = 0; i < width; ++i, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[2] = static_cast<uchar>(k - ((255 - cmyk[0]) * k >> 8));
    bgr[1] = static_cast<uchar>(k - ((255 - cmyk[1]) * k >> 8));
    bgr[0] = static_cast<uchar>(k - ((255 - cmyk[2]) * k >> 8));
  }
}

// The ICC profile of the APP2 segments; empty when there is none.
std::vector<uchar> ProfileOf(j_decompress_ptr info) {
  JOCTET* data = nullptr;
  unsigned int size = 0;
  if (!jpeg_read_icc_profile(info, &data, &size) || !data) return {};
  std::vector<uchar> profile(data, data + size);
  std::free(data);
  return profile;
}

struct Decompressor {
  jpeg_decompress_struct info;
  ErrorManager error;
  jpeg_source_mgr source;
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// The pixel rows; false when the decoder fails or runs out of data. Kept
// apart from anything with a destructor, which longjmp would skip. A CMYK
// JPEG's samples go to `cmyk` as they are where it is given (to go through
// the file's colour profile), else folded into `image` as OpenCV folds them.
bool ReadRows(Decompressor& d, cv::Mat& image, cv::Mat* cmykSamples) {
  j_decompress_ptr info = &d.info;
  if (setjmp(d.error.jump)) return false;
  const bool cmyk = info->num_components == 4;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info->out_color_components = cmyk ? 4 : 3;
  jpeg_start_decompress(info);
  if (cmyk && cmykSamples) {
    for (int y = 0; y < image.rows; ++y) {
      JSAMPROW row = cmykSamples->ptr<uchar>(y);
      if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
  } else if (cmyk) {
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(image.cols * 4), 1);
    for (int y = 0; y < image.rows; ++y) {
      if (jpeg_read_scanlines(info, row, 1) != 1) return false;
      CmykRowToBgr(row[0], image.ptr<uchar>(y), image.cols);
    }
  } else {
    for (int y = 0; y < image.rows; ++y) {
      JSAMPROW row = image.ptr<uchar>(y);
      if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

bool ReadHeader(Decompressor& d, const std::vector<uchar>& bytes) {
  j_decompress_ptr info = &d.info;
  if (setjmp(d.error.jump)) return false;
  jpeg_save_markers(info, kJpegApp1, 0xffff);
  jpeg_save_markers(info, JPEG_APP0 + 2, 0xffff);  // the colour profile
  ReadJpegFromMemory(info, &d.source, bytes);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  jpeg_calc_output_dimensions(info);
  return true;
}

}  // namespace

Decoded DecodeJpeg(const std::vector<uchar>& bytes, bool applyOrientation) {
  Decoded result;
  result.status = Decoded::Failed;
  Decompressor d;
  d.info.err = jpeg_std_error(&d.error.pub);
  d.error.pub.error_exit = ErrorExit;
  jpeg_create_decompress(&d.info);
  if (!ReadHeader(d, bytes)) return result;
  const long width = d.info.output_width, height = d.info.output_height;
  if (width <= 0 || height <= 0) return result;
  if (!WithinSizeLimit(width, height)) {
    result.status = Decoded::TooLarge;
    return result;
  }
  // Read now: the saved segments go with the decompression's memory.
  const int orientation = FirstApp1Orientation(&d.info);
  cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  const std::vector<uchar> profile = d.info.num_components == 4 ? ProfileOf(&d.info) : std::vector<uchar>();
  cv::Mat cmyk;
  if (SpaceOf(profile) == ProfileSpace::Cmyk) cmyk.create(image.size(), CV_8UC4);
  if (!ReadRows(d, image, cmyk.empty() ? nullptr : &cmyk)) return result;
  if (!cmyk.empty() && !CmykToSrgb(cmyk, d.info.saw_Adobe_marker, profile, &image)) {
    for (int y = 0; y < image.rows; ++y) CmykRowToBgr(cmyk.ptr<uchar>(y), image.ptr<uchar>(y), image.cols);
  }
  if (applyOrientation) ApplyOrientation(orientation, image);
  result.status = Decoded::Ok;
  result.image = image;
  result.orientation = orientation;
  return result;
}

namespace {

// Collects the compressed bytes, as OpenCV's destination does in 4 KiB steps.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uchar>* out;
  std::vector<uchar> buffer;
};

void InitDestination(j_compress_ptr) {}
boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  dest->out->insert(dest->out->end(), dest->buffer.begin(), dest->buffer.end());
  dest->pub.next_output_byte = dest->buffer.data();
  dest->pub.free_in_buffer = dest->buffer.size();
  return TRUE;
}
void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  const std::size_t used = dest->buffer.size() - dest->pub.free_in_buffer;
  dest->out->insert(dest->out->end(), dest->buffer.begin(), dest->buffer.begin() + static_cast<long>(used));
}

struct Compressor {
  jpeg_compress_struct info;
  ErrorManager error;
  VectorDestination dest;
  ~Compressor() { jpeg_destroy_compress(&info); }
};

bool WriteRows(Compressor& c, const cv::Mat& image, int quality) {
  j_compress_ptr info = &c.info;
  if (setjmp(c.error.jump)) return false;
  SetJpegEncoding(info, image.size(), image.channels() == 1, quality);
  jpeg_start_compress(info, TRUE);
  for (int y = 0; y < image.rows; ++y) {
    JSAMPROW row = const_cast<uchar*>(image.ptr<uchar>(y));
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

bool EncodeJpeg(const cv::Mat& image, std::vector<uchar>* encoded, int quality) {
  Compressor c;
  c.info.err = jpeg_std_error(&c.error.pub);
  c.error.pub.error_exit = ErrorExit;
  jpeg_create_compress(&c.info);
  std::vector<uchar> out;
  c.dest.out = &out;
  c.dest.buffer.resize(1 << 12);
  c.dest.pub.init_destination = InitDestination;
  c.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  c.dest.pub.term_destination = TermDestination;
  c.dest.pub.next_output_byte = c.dest.buffer.data();
  c.dest.pub.free_in_buffer = c.dest.buffer.size();
  c.info.dest = &c.dest.pub;
  if (!WriteRows(c, image, quality)) return false;
  encoded->swap(out);
  return true;
}

}  // namespace imageio
