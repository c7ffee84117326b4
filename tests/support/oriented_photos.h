#pragma once
// Photos stored turned from upright, their orientation said in each of the
// ways that tools write it: EXIF in a WebP, a PNG's eXIf chunk and its older
// textual raw profile, XMP's tiff:Orientation alone. Made at test time from
// tests/data/mona.png, small, with exiftool and exiv2; and what a reader of
// them must show and what a file written from them must say, as exiftool
// reads it.
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace testing_support {

struct OrientedPhoto {
  const char* what;
  const char* file;    // the name; its extension gives the format
  const char* recipe;  // the command that says the orientation; the file's path follows it
  int shown;           // how the stored pixels are to be turned for showing (1 to 8)
};

inline void PrintTo(const OrientedPhoto& photo, std::ostream* os) { *os << photo.what; }

const std::vector<OrientedPhoto>& OrientedPhotos();

// Writes `photo` to `path`: the painting turned so that `photo.shown` shows
// it upright, encoded (WebP losslessly), then the recipe run on it. Returns
// the stored pixels as a decoder reads them.
cv::Mat WriteOrientedPhoto(const std::string& path, const OrientedPhoto& photo);

// `stored` turned for showing by an EXIF `orientation` (1 to 8), with
// cv::rotate and cv::flip.
cv::Mat Shown(const cv::Mat& stored, int orientation);

// Every orientation that exiftool finds in the file, EXIF and XMP alike
// (-n: 1 for upright), in file order.
std::vector<std::string> OrientationsAsExiftoolReads(const std::string& path);

// How exiftool says the photo is to be shown (1 to 8): by its EXIF
// orientation, else by its XMP's; 1 for none.
int ShownOrientationAsExiftoolReads(const std::string& path);

// The mean difference per channel value, to compare a lossy file's pixels.
double MeanDifference(const cv::Mat& a, const cv::Mat& b);

}  // namespace testing_support
