// "Open" and "Save" of a large camera JPEG: decode, fit to the picture area,
// and back to the decoded size on save, written atomically; then the same
// with the photo's metadata read on open and put back on save; then a HEIC
// of that size, as a phone would give it.
#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "imageio/image_io.h"

namespace bench {
namespace {

// The size the main window scales a photo down to, with its arithmetic.
cv::Size FittedSize(cv::Size photo, cv::Size area) {
  if (photo.width <= area.width && photo.height <= area.height) return photo;
  const float sw = static_cast<float>(area.width) / static_cast<float>(photo.width);
  const float sh = static_cast<float>(area.height) / static_cast<float>(photo.height);
  const float s = photo.width > area.width && photo.height > area.height ? std::min(sw, sh)
                  : photo.width > area.width                              ? sw
                                                                          : sh;
  return {std::max(static_cast<int>(photo.width * s), 1), std::max(static_cast<int>(photo.height * s), 1)};
}

}  // namespace

void AddPhotoFileRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, const std::string& dataDir,
                      const std::string& tempDir, Table& table) {
  cv::Mat big;
  cv::resize(fixture, big, bigSize, 0, 0, cv::INTER_CUBIC);
  std::string path = tempDir + "/large.jpg";
  if (!cv::imwrite(path, big)) {
    table.Note("Open and Save not measured: cannot write " + path);
    return;
  }
  const cv::Size fitted = FittedSize(bigSize, pictureArea);
  const std::string size = SizeText(bigSize) + " JPEG <-> " + SizeText(fitted);

  cv::Mat working, filterBase;
  bool ok = true;
  // "Open": read (with the metadata when `metadata`), fit, and the window's
  // two copies; "Save": the resize back and the atomic write.
  const auto openRow = [&](const char* name, const std::string& rowSize, PhotoMetadata* metadata) {
    Row row{name, rowSize};
    row.oursMs = MedianMs([&] {
      std::string error;
      cv::Mat photo = ReadPhoto(path, &error, metadata);
      ok &= !photo.empty() && (!metadata || !metadata->Empty());
      cv::Mat scaled;
      cv::resize(photo, scaled, fitted, 0, 0, cv::INTER_LINEAR);
      working = scaled.clone();
      filterBase = working.clone();
    }, 3000.0, 5);
    table.Add(row);
  };
  const auto saveRow = [&](const char* name, const std::string& rowSize, const PhotoMetadata& metadata) {
    Row row{name, rowSize};
    row.oursMs = MedianMs([&] {
      cv::Mat scaled;
      cv::resize(working, scaled, bigSize, 0, 0, cv::INTER_LINEAR);
      const cv::Mat full = scaled.clone();
      std::string error, problem;
      ok &= WriteImageAtomically(path, full, &error, metadata, &problem) && problem.empty();
    }, 3000.0, 5);
    table.Add(row);
  };
  openRow("Open+fit: ReadPhoto, resize", size, nullptr);
  saveRow("Save: resize back, write atomically", size, PhotoMetadata());

  // The file gets the colour profile of mona.png, the one piece of metadata
  // the test photos have; reading and writing it means Exiv2 walking and
  // copying the whole file, which costs about the same for any metadata.
  std::vector<uchar> source;
  std::string error;
  const PhotoMetadata profile =
      ReadPhotoFile(dataDir + "/mona.png", &source, &error) ? PhotoMetadata::Read(source) : PhotoMetadata();
  ok &= !profile.Empty() && WriteImageAtomically(path, big, &error, profile);
  PhotoMetadata metadata;
  openRow("Open+fit, metadata read too", size + ", ICC", &metadata);
  saveRow("Save, metadata put in too", size + ", ICC", metadata);

  if (!ok) table.Note("OPEN OR SAVE FAILED for " + path);

  // libheif's decoder, and its HEVC encoder at its default settings.
  path = tempDir + "/large.heic";
  ok = WriteImageAtomically(path, big, &error);
  if (!ok) {
    table.Note("HEIC rows left out: " + path + " cannot be written (" + error + ")");
    return;
  }
  const std::string heic = SizeText(bigSize) + " HEIC <-> " + SizeText(fitted);
  openRow("Open+fit: ReadPhoto, resize", heic, nullptr);
  saveRow("Save: resize back, write atomically", heic, PhotoMetadata());
  if (!ok) table.Note("OPEN OR SAVE FAILED for " + path);
}

}  // namespace bench
