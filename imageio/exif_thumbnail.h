#pragma once
// The small JPEG that EXIF carries for file managers and cameras' screens,
// made again from the picture that is saved: the original's would show the
// photo as it was before the edit, turned or cropped.
#include <cstddef>
#include <vector>

// The metadata module takes the thumbnail without knowing OpenCV.
namespace cv {
class Mat;
}

namespace imageio {

struct ExifThumbnail {
  std::vector<unsigned char> jpeg;  // empty: none could be made
  int cols = 0, rows = 0;
};

// A thumbnail of `picture` (8 or 16 bits, one, three or four channels; the
// alpha is dropped) of at most 160 pixels a side, as EXIF readers expect,
// and of at most `budget` bytes where it can be: the quality falls, then
// the size, until it fits. One that fits the original's room lets the EXIF
// block be updated where it stands; where none fits, the block is laid out
// anew anyway, and the thumbnail is a full-sized one of fair quality.
ExifThumbnail MakeExifThumbnail(const cv::Mat& picture, std::size_t budget);

}  // namespace imageio
