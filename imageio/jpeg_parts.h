#pragma once
// What the whole-photo JPEG codec and the streamed one share of libjpeg, so
// that both make the same calls with the same settings as OpenCV's codec:
// the file read from memory, the orientation it reads, the encoder's
// settings.
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <opencv2/core.hpp>

namespace imageio {

// The segment OpenCV reads the orientation from: the first APP1, Exif or not.
constexpr int kJpegApp1 = JPEG_APP0 + 1;

// Makes `source` read `bytes`, all of them in memory, and hands it to the
// decoder. Asking for more suspends the decoder instead of inventing an end
// of image, which is what makes a file cut short fail.
void ReadJpegFromMemory(j_decompress_ptr info, jpeg_source_mgr* source, const std::vector<uchar>& bytes);

// The Exif orientation of the first APP1 segment (saved with
// jpeg_save_markers); 0 for none.
int FirstApp1Orientation(j_decompress_ptr info);

// OpenCV's encoder settings for 8-bit BGR or grey rows of `size` at
// `quality`: the library's defaults (4:2:0), baseline tables, no restart
// markers.
void SetJpegEncoding(j_compress_ptr info, cv::Size size, bool grey, int quality);

}  // namespace imageio
