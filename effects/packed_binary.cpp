/*
 * Stores a one-channel map at one bit a pixel and expands a range of rows back to bytes of 0 or
 * 255. Both directions share one layout: pixel x sits in byte x / 8 at bit x % 8, lowest bit
 * first.
 */
#include "effects/packed_binary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "effects/row_parallel.h"

namespace fx {

cv::Mat PackBinary(const cv::Mat& map) {
  CV_Assert(map.type() == CV_8UC1);
  const int cols = map.cols, bytes = (cols + 7) / 8;
  cv::Mat packed(map.rows, bytes, CV_8UC1);
  detail::ForRowRanges(map.rows, cols, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* in = map.ptr<uchar>(y);
      uchar* out = packed.ptr<uchar>(y);
      for (int b = 0; b < bytes; ++b) {
        // With 10 columns, byte 1 has first = 8 and n = 2, so its bits 2 to 7 stay 0.
        const int first = 8 * b, n = std::min(8, cols - first);
        uchar bits = 0;
        for (int i = 0; i < n; ++i) bits |= static_cast<uchar>((in[first + i] != 0) << i);
        out[b] = bits;
      }
    }
  });
  return packed;
}

void UnpackBinaryRows(const cv::Mat& packed, int cols, int begin, int end, cv::Mat& rows) {
  // Tells apart byte counts only: 9 and 16 columns both need 2 bytes, so the caller must pass the
  // packed map's own width.
  CV_Assert(packed.type() == CV_8UC1 && packed.cols == (cols + 7) / 8);
  // Each packed byte's eight pixels, as eight bytes in memory order.
  static const std::array<std::array<uchar, 8>, 256> spread = [] {
    std::array<std::array<uchar, 8>, 256> t{};
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i) t[v][i] = (v >> i) & 1 ? 255 : 0;
    return t;
  }();
  rows.create(end - begin, cols, CV_8UC1);
  const int whole = cols / 8;
  for (int y = begin; y < end; ++y) {
    const uchar* in = packed.ptr<uchar>(y);
    uchar* out = rows.ptr<uchar>(y - begin);
    for (int b = 0; b < whole; ++b) std::memcpy(out + 8 * b, spread[in[b]].data(), 8);
    if (whole * 8 < cols) std::memcpy(out + 8 * whole, spread[in[whole]].data(), cols - 8 * whole);
  }
}

}  // namespace fx
