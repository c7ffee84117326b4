#pragma once
// A map of 0 and 255 bytes kept a bit a pixel: an eighth of its memory, for
// a map that waits beside large images until it is read back a band of rows
// at a time.
#include <opencv2/core.hpp>

namespace fx {

// A CV_8UC1 map packed: bit x % 8 of byte x / 8 of each row is set where the
// map is not 0.
cv::Mat PackBinary(const cv::Mat& map);

// Rows [begin, end) of the map that `packed` was made from, `cols` wide:
// 255 where the bit is set, 0 elsewhere. `rows` is made exactly that size.
void UnpackBinaryRows(const cv::Mat& packed, int cols, int begin, int end, cv::Mat& rows);

}  // namespace fx
