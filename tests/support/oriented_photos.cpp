#include "tests/support/oriented_photos.h"

#include <sstream>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/shell_command.h"

namespace testing_support {

const std::vector<OrientedPhoto>& OrientedPhotos() {
  static const std::vector<OrientedPhoto> photos = {
      {"WebpExif6", "exif6.webp", "exiftool -q -overwrite_original -Orientation#=6", 6},
      {"WebpExif8", "exif8.webp", "exiftool -q -overwrite_original -Orientation#=8", 8},
      // Exiv2 0.27 writes a PNG's EXIF as "Raw profile type exif" in zTXt,
      // as ImageMagick does.
      {"PngTextualExif6", "textual6.png", "exiv2 -q -M'set Exif.Image.Orientation 6'", 6},
      {"PngXmpOnly3", "xmp3.png", "exiftool -q -overwrite_original -XMP-tiff:Orientation#=3", 3},
      // exiftool writes the standard eXIf chunk.
      {"PngExif6", "exif6.png", "exiftool -q -overwrite_original -Orientation#=6", 6},
      {"JpegXmpOnly8", "xmp8.jpg", "exiftool -q -overwrite_original -XMP-tiff:Orientation#=8", 8},
      // libtiff turns a TIFF by its own tag: not a second time.
      {"TiffExif6", "exif6.tif", "exiftool -q -overwrite_original -Orientation#=6", 6},
      {"TiffXmpOnly8", "xmp8.tif", "exiftool -q -overwrite_original -XMP-tiff:Orientation#=8", 8},
      // Where they disagree, EXIF's says how to show it, even when it says
      // "as stored".
      {"WebpExifOverXmp", "exif1-xmp6.webp",
       "exiftool -q -overwrite_original -Orientation#=1 -XMP-tiff:Orientation#=6", 1},
  };
  return photos;
}

cv::Mat Shown(const cv::Mat& stored, int orientation) {
  cv::Mat shown;
  switch (orientation) {
    case 1: shown = stored.clone(); break;
    case 2: cv::flip(stored, shown, 1); break;
    case 3: cv::rotate(stored, shown, cv::ROTATE_180); break;
    case 4: cv::flip(stored, shown, 0); break;
    case 5: cv::flip(Shown(stored, 6), shown, 1); break;  // transposed
    case 6: cv::rotate(stored, shown, cv::ROTATE_90_CLOCKWISE); break;
    case 7: cv::flip(Shown(stored, 8), shown, 1); break;  // transposed the other way
    case 8: cv::rotate(stored, shown, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: throw std::invalid_argument("orientation " + std::to_string(orientation));
  }
  return shown;
}

namespace {

// What turns `upright` into the stored pixels that `orientation` shows upright.
cv::Mat Stored(const cv::Mat& upright, int orientation) {
  switch (orientation) {
    case 6: return Shown(upright, 8);
    case 8: return Shown(upright, 6);
    default: return Shown(upright, orientation);  // 1 and 3 undo themselves
  }
}

}  // namespace

cv::Mat WriteOrientedPhoto(const std::string& path, const OrientedPhoto& photo) {
  cv::Mat upright;
  // Not square, so that a photo left on its side shows in its size.
  cv::resize(cv::imread(ORLENA_TEST_DATA "/mona.png"), upright, cv::Size(40, 60), 0, 0, cv::INTER_AREA);
  const std::vector<int> lossless = {cv::IMWRITE_WEBP_QUALITY, 101};
  if (!cv::imwrite(path, Stored(upright, photo.shown), lossless)) throw std::runtime_error("cannot write " + path);
  // Before the metadata, nothing turns it.
  const cv::Mat stored = cv::imread(path, cv::IMREAD_COLOR);
  RunCommand(std::string(photo.recipe) + " " + Quoted(path), true);
  return stored;
}

std::vector<std::string> OrientationsAsExiftoolReads(const std::string& path) {
  std::istringstream lines(RunCommand("exiftool -a -n -s3 -Orientation " + Quoted(path), true));
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) found.push_back(line);
  return found;
}

int ShownOrientationAsExiftoolReads(const std::string& path) {
  for (const char* tag : {"-EXIF:Orientation", "-XMP-tiff:Orientation"}) {
    const std::string value = RunCommand(std::string("exiftool -n -s3 ") + tag + " " + Quoted(path), true);
    if (!value.empty()) return std::stoi(value);
  }
  return 1;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return 255;
  return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.channels());
}

}  // namespace testing_support
