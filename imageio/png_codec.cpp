// PNG through libpng, with the transformations and settings OpenCV's codec
// asks of it, so the same library gives the same pixels and the same file.
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "imageio/codec_parts.h"

namespace imageio {
namespace {

// Decodes PNG bytes in memory to OpenCV matrices and encodes matrices back to PNG. Both decoders
// read the header, check the size, allocate a matrix and let libpng write its rows straight into
// it; DecodePng brings every file to 8-bit BGR, while DecodePngSamples keeps 16 bits, grey and
// alpha. The matrix type has to agree with the transformations asked of libpng, which fills rows
// by its own idea of their length. libpng reports errors by longjmp, so setjmp sits in small
// helpers that return false, and the objects that need destroying live in their callers.
struct MemoryReader {
  const std::vector<uchar>* bytes;
  std::size_t at = 0;
};

// png_error does not return: it jumps to the setjmp of the helper that is running. With 100 bytes
// and the reader at 96, a request for 8 ends the read before anything is copied.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t size) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->at + size > reader->bytes->size()) {
    png_error(png, "PNG input buffer is incomplete");
    return;
  }
  std::memcpy(out, reader->bytes->data() + reader->at, size);
  reader->at += size;
}

// Owns the libpng structures and frees those that were created, so a decoder can return at any
// stage. It must not be copied, as both copies would free the same structures.
struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  MemoryReader memory;
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
  }
};

// Kept apart from anything with a destructor, which longjmp would skip.
bool ReadHeader(Reader& r, png_uint_32* width, png_uint_32* height, int* depth, int* colour) {
  // Control comes back here with a nonzero value when a call below fails. Each helper sets its own
  // jump point, because one is dead once the function that set it has returned.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.memory, ReadFromMemory);
  png_read_info(r.png, r.info);
  png_get_IHDR(r.png, r.info, width, height, depth, colour, nullptr, nullptr, nullptr);
  return *depth <= 8 || *depth == 16;
}

// Each row has room for three bytes a pixel, so the transformations must bring every colour type
// down to that. 16-bit RGBA goes from 8 bytes to 4 by dropping the low bytes, then to 3 without
// alpha; 2-bit grey is widened to one byte, then tripled.
bool ReadRows(Reader& r, int depth, int colour, std::vector<uchar*>& rows, int* orientation) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  if (depth == 16) png_set_strip_16(r.png);
  png_set_strip_alpha(r.png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if ((colour & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (colour & PNG_COLOR_MASK_COLOR)
    png_set_bgr(r.png);
  else
    png_set_gray_to_rgb(r.png);
  png_set_interlace_handling(r.png);
  // Settles the row layout from the transformations requested so far, so they all have to come
  // before it.
  png_read_update_info(r.png, r.info);
  png_read_image(r.png, rows.data());
  png_read_end(r.png, r.endInfo);
  // The Exif block may come before the pixels or after them.
  png_uint_32 size = 0;
  // Points into memory the info structure owns: it is not freed here and is valid only while the
  // Reader lives.
  png_bytep exif = nullptr;
  if (png_get_valid(r.png, r.info, PNG_INFO_eXIf))
    png_get_eXIf_1(r.png, r.info, &size, &exif);
  else if (png_get_valid(r.png, r.endInfo, PNG_INFO_eXIf))
    png_get_eXIf_1(r.png, r.endInfo, &size, &exif);
  *orientation = exif && size > 0 ? ExifOrientation(exif, size) : 0;
  return true;
}

// libpng's warnings are about the file, not about the picture the user gets
// ("iCCP: known incorrect sRGB profile", printed for countless PNGs whose
// profile nothing here uses); its errors still end the read as before.
void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

Decoded DecodePng(const std::vector<uchar>& bytes, bool applyOrientation) {
  Decoded result;
  result.status = Decoded::Failed;
  Reader r;
  r.memory.bytes = &bytes;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &IgnoreWarning);
  if (!r.png) return result;
  r.info = png_create_info_struct(r.png);
  r.endInfo = png_create_info_struct(r.png);
  if (!r.info || !r.endInfo) return result;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  if (!ReadHeader(r, &width, &height, &depth, &colour) || width == 0 || height == 0) return result;
  // Checked before the matrix is allocated, so a header claiming huge dimensions costs no memory.
  if (!WithinSizeLimit(static_cast<long>(width), static_cast<long>(height))) {
    result.status = Decoded::TooLarge;
    return result;
  }
  cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  std::vector<uchar*> rows(height);
  for (int y = 0; y < image.rows; ++y) rows[static_cast<std::size_t>(y)] = image.ptr<uchar>(y);
  int orientation = 0;
  if (!ReadRows(r, depth, colour, rows, &orientation)) return result;
  if (applyOrientation) ApplyOrientation(orientation, image);
  result.status = Decoded::Ok;
  result.image = image;
  // Reported whether or not the turn was applied, so a caller that passed false can still turn the
  // picture itself.
  result.orientation = orientation;
  return result;
}

namespace {

// The rows as stored, in OpenCV's order: blue before red, 16-bit samples in
// the machine's order, a palette's colours and a tRNS chunk's transparency
// spelt out, grey below 8 bits widened to 8.
bool ReadSampleRows(Reader& r, int depth, int colour, std::vector<uchar*>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if ((colour & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  // Adds an alpha channel, which SampleType has to count as well.
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (colour & PNG_COLOR_MASK_COLOR || colour == PNG_COLOR_TYPE_PALETTE) png_set_bgr(r.png);
  // PNG stores the high byte first: 0x1234 arrives as 12 34 and is swapped to 34 12.
  if (depth == 16) png_set_swap(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  png_read_image(r.png, rows.data());
  png_read_end(r.png, r.endInfo);
  return true;
}

// The channels and depth the rows come out with.
int SampleType(Reader& r, int depth, int colour) {
  // Must mirror ReadSampleRows. A palette with a tRNS chunk gives 3 + 1 channels at 8 bits; 16-bit
  // grey without one gives a single 16-bit channel.
  int channels = (colour & PNG_COLOR_MASK_COLOR) || colour == PNG_COLOR_TYPE_PALETTE ? 3 : 1;
  if ((colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS)) ++channels;
  return CV_MAKETYPE(depth == 16 ? CV_16U : CV_8U, channels);
}

}  // namespace

// Every failure, an oversized picture included, comes back as an empty matrix without a reason.
cv::Mat DecodePngSamples(const std::vector<uchar>& bytes, bool applyOrientation) {
  Reader r;
  r.memory.bytes = &bytes;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &IgnoreWarning);
  if (!r.png) return {};
  r.info = png_create_info_struct(r.png);
  r.endInfo = png_create_info_struct(r.png);
  if (!r.info || !r.endInfo) return {};
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  if (!ReadHeader(r, &width, &height, &depth, &colour) || width == 0 || height == 0) return {};
  if (!WithinSizeLimit(static_cast<long>(width), static_cast<long>(height))) return {};
  cv::Mat image(static_cast<int>(height), static_cast<int>(width), SampleType(r, depth, colour));
  std::vector<uchar*> rows(height);
  for (int y = 0; y < image.rows; ++y) rows[static_cast<std::size_t>(y)] = image.ptr<uchar>(y);
  if (!ReadSampleRows(r, depth, colour, rows)) return {};
  // Turned as the colour picture is, by the same eXIf chunk.
  if (applyOrientation) {
    // Looked up only after the rows are read, since endInfo is filled by png_read_end.
    png_uint_32 size = 0;
    png_bytep exif = nullptr;
    if (png_get_valid(r.png, r.info, PNG_INFO_eXIf))
      png_get_eXIf_1(r.png, r.info, &size, &exif);
    else if (png_get_valid(r.png, r.endInfo, PNG_INFO_eXIf))
      png_get_eXIf_1(r.png, r.endInfo, &size, &exif);
    ApplyOrientation(exif && size > 0 ? ExifOrientation(exif, size) : 0, image);
  }
  return image;
}

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uchar>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// There is nothing to flush in memory, but a null callback would make libpng use its own, which
// takes the io pointer for a FILE.
void Flush(png_structp) {}

struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

bool WriteRows(Writer& w, const cv::Mat& image, std::vector<uchar*>& rows, std::vector<uchar>* out) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, out, WriteToVector, Flush);
  // Speed over size: one cheap filter, the fastest level, run-length matches.
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(w.png, Z_BEST_SPEED);
  png_set_compression_strategy(w.png, Z_RLE);
  // Indexed by channels less one, so the image must have one to four: BGR has 3 and picks entry 2,
  // RGB.
  static const int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.cols), static_cast<png_uint_32>(image.rows),
               image.depth() == CV_16U ? 16 : 8, kColourTypes[image.channels() - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  png_set_bgr(w.png);
  // Has to follow png_write_info: libpng acts on this request only if it already knows the depth
  // is 16, and it learns that on writing the header.
  png_set_swap(w.png);
  png_write_image(w.png, rows.data());
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

bool EncodePng(const cv::Mat& image, std::vector<uchar>* encoded) {
  Writer w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return false;
  std::vector<uchar*> rows(static_cast<std::size_t>(image.rows));
  // libpng's interface wants non-const rows, but it transforms a copy of each, so the caller's
  // image is unchanged.
  for (int y = 0; y < image.rows; ++y) rows[static_cast<std::size_t>(y)] = const_cast<uchar*>(image.ptr<uchar>(y));
  std::vector<uchar> out;
  if (!WriteRows(w, image, rows, &out)) return false;
  // Swapped in only on success, so a failed encode leaves the caller's vector as it was.
  encoded->swap(out);
  return true;
}

}  // namespace imageio
