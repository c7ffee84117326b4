/*
 * Gives libjpeg an in-memory source, finds the orientation among its saved markers and sets up its
 * encoder.
 */
#include "imageio/jpeg_parts.h"

#include "imageio/native_codecs.h"

namespace imageio {
namespace {

void InitSource(j_decompress_ptr) {}
// Once suspended, jpeg_read_scanlines returns 0 rows, which the callers take as failure.
boolean FillInputBuffer(j_decompress_ptr) { return FALSE; }
void SkipInputData(j_decompress_ptr info, long count) {
  jpeg_source_mgr* src = info->src;
  // Skipping 500 bytes with 200 left empties the buffer, so the next read suspends.
  if (count > static_cast<long>(src->bytes_in_buffer)) {
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
  } else if (count > 0) {
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
  }
}
void TermSource(j_decompress_ptr) {}

}  // namespace

void ReadJpegFromMemory(j_decompress_ptr info, jpeg_source_mgr* source, const std::vector<uchar>& bytes) {
  source->init_source = InitSource;
  source->fill_input_buffer = FillInputBuffer;
  source->skip_input_data = SkipInputData;
  source->resync_to_restart = jpeg_resync_to_restart;
  source->term_source = TermSource;
  // Only the pointer is kept, so `bytes` must outlive the decoding.
  source->next_input_byte = bytes.data();
  source->bytes_in_buffer = bytes.size();
  info->src = source;
}

int FirstApp1Orientation(j_decompress_ptr info) {
  for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next) {
    if (m->marker != kJpegApp1) continue;
    const unsigned skip = 6;  // "Exif\0\0"
    // The length check keeps the unsigned subtraction from wrapping; later APP1 segments are not
    // tried.
    return m->data_length > skip ? ExifOrientation(m->data + skip, m->data_length - skip) : 0;
  }
  return 0;
}

void SetJpegEncoding(j_compress_ptr info, cv::Size size, bool grey, int quality) {
  info->image_width = static_cast<JDIMENSION>(size.width);
  info->image_height = static_cast<JDIMENSION>(size.height);
  info->input_components = grey ? 1 : 3;
  info->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // Reads in_color_space, so that is set before; resets the quality, so jpeg_set_quality comes
  // after.
  jpeg_set_defaults(info);
  info->restart_interval = 0;
  jpeg_set_quality(info, quality, TRUE /* baseline tables */);
}

}  // namespace imageio
