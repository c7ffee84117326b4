#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "e2e_probe.h"
#include "imageio/colour_profile.h"
#include "imageio/image_io.h"
#include "effects/filters.h"
#include "effects/carry_edit.h"
#include "effects/mosaic.h"

namespace e2e {
namespace {

// The fit, written out plainly: s = min(1, W / cols, H / rows) in floats,
// sizes truncated.
cv::Mat FitLikeOpen(const cv::Mat& photo, cv::Size clientSize) {
  const PictureFit fit = FitPhoto(clientSize, photo.size());
  if (fit.fitted == photo.size()) return photo.clone();
  cv::Mat fitted;
  cv::resize(photo, fitted, fit.fitted, 0, 0, cv::INTER_LINEAR);
  return fitted;
}

// PNG colour type from the header: 0 grey, 2 RGB, 4 grey + alpha, 6 RGBA.
int PngColourType(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[26] = {};
  if (!in.read(header, sizeof header)) return -1;
  if (std::string(header + 1, 3) != "PNG" || std::string(header + 12, 4) != "IHDR") return -1;
  return static_cast<unsigned char>(header[25]);
}

std::string Describe(cv::Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Where a file pixel takes its value from when an image of `from` pixels is
// scaled up to `to` pixels linearly: the two source pixels it mixes.
struct Taps {
  int lo, hi;
};
Taps TapsOf(int x, int from, int to) {
  const double f = (x + 0.5) * from / to - 0.5;
  int lo = static_cast<int>(std::floor(f));
  int hi = lo + 1;
  lo = std::clamp(lo, 0, from - 1);
  hi = std::clamp(hi, 0, from - 1);
  return {lo, hi};
}

// Reads the photo a file was saved from and the saved file (with
// `savedFlags`); says why when either cannot be read or the file is not at
// the photo's size.
std::string ReadSavedAndSource(const std::string& saved, const std::string& source, int savedFlags,
                               cv::Mat* photo, cv::Mat* file) {
  *photo = cv::imread(source, cv::IMREAD_COLOR);
  *file = cv::imread(saved, savedFlags);
  if (photo->empty()) return "cannot read the photo " + source;
  if (file->empty()) return "cannot read the saved file " + saved;
  if (file->size() != photo->size())
    return "saved at " + Describe(file->size()) + ", not at the photo's size " + Describe(photo->size());
  return "";
}

}  // namespace

PictureFit FitPhoto(cv::Size clientSize, cv::Size photoSize) {
  PictureFit fit;
  // The middle 80 %, but no higher than the controls above it leave room.
  const int top = static_cast<int>(0.1 * clientSize.height);
  const int bottom = top + static_cast<int>(0.8 * clientSize.height);
  const int below = std::max(top, PictureTopBelowTheControls());
  fit.area = cv::Rect(static_cast<int>(0.1 * clientSize.width), below,
                      static_cast<int>(0.8 * clientSize.width), std::max(0, bottom - below));
  const int W = fit.area.width, H = fit.area.height;
  const int cols = photoSize.width, rows = photoSize.height;
  if (cols <= W && rows <= H) {
    fit.fitted = photoSize;
    return fit;
  }
  const float s = std::min({1.0f, static_cast<float>(W) / static_cast<float>(cols),
                            static_cast<float>(H) / static_cast<float>(rows)});
  fit.fitted = cv::Size(static_cast<int>(cols * s), static_cast<int>(rows * s));
  return fit;
}

std::string CheckSketchSaved(const std::string& saved, const std::string& original,
                             cv::Size clientSize) {
  cv::Mat photo, file;
  const std::string unreadable = ReadSavedAndSource(saved, original, cv::IMREAD_UNCHANGED, &photo, &file);
  if (!unreadable.empty()) return unreadable;
  if (PngColourType(saved) != 0)
    return "the saved PNG has colour type " + std::to_string(PngColourType(saved)) + ", not grey (0)";
  if (file.channels() != 1 || file.depth() != CV_8U) return "the saved file is not one 8-bit channel";
  // What the window does: sketch the fitted photo, and carry that sketch
  // over to the photo at its own size.
  const cv::Mat fitted = FitLikeOpen(photo, clientSize);
  const cv::Mat expected = fx::CarryEdit(fitted, fx::Sketch(fitted), photo);
  const int differing = cv::countNonZero(expected != file);
  if (differing != 0)
    return std::to_string(differing) + " pixels differ from the sketch of the fitted photo";
  return "";
}

std::string CheckSavedAsOpened(const std::string& saved, const std::string& original, cv::Size clientSize) {
  cv::Mat photo, file;
  const std::string unreadable = ReadSavedAndSource(saved, original, cv::IMREAD_COLOR, &photo, &file);
  if (!unreadable.empty()) return unreadable;
  // The decoded photo itself, whatever size the window showed it at.
  (void)clientSize;
  cv::Mat differs;
  cv::compare(photo.reshape(1), file.reshape(1), differs, cv::CMP_NE);
  const int differing = cv::countNonZero(differs);
  if (differing != 0) return std::to_string(differing) + " samples differ from the photo as opened";
  return "";
}

std::string CheckMosaicSaved(const std::string& saved, const std::string& before,
                             cv::Size clientSize, Stroke stroke) {
  cv::Mat photo, file;
  const std::string unreadable = ReadSavedAndSource(saved, before, cv::IMREAD_COLOR, &photo, &file);
  if (!unreadable.empty()) return unreadable;

  const cv::Mat fitted = FitLikeOpen(photo, clientSize);
  cv::Mat tiles;
  fx::MakeMosaic(fitted, tiles, 20);
  // The file as it would be with no stroke at all (the photo itself), and
  // with every pixel under the brush (the fitted picture's cells, enlarged).
  const cv::Mat untouched = photo;
  cv::Mat painted;
  cv::resize(tiles, painted, photo.size(), 0, 0, cv::INTER_NEAREST);

  // Every brush square spans 20 pixels each way around the pointer: these
  // pixels were surely painted, and nothing outside the wider band was. Two
  // pixels of slack each way allow for where the view puts the image.
  const int slack = 2;
  const cv::Rect sure(stroke.x0 - 20 + slack, stroke.y - 20 + slack,
                      stroke.x1 - stroke.x0 + 40 - 2 * slack, 40 - 2 * slack);
  const cv::Rect reach(stroke.x0 - 20 - slack, stroke.y - 20 - slack,
                       stroke.x1 - stroke.x0 + 40 + 2 * slack, 40 + 2 * slack);
  int sureCount = 0, sureWrong = 0, outsideWrong = 0;
  for (int y = 0; y < file.rows; ++y) {
    const Taps ty = TapsOf(y, fitted.rows, file.rows);
    for (int x = 0; x < file.cols; ++x) {
      const Taps tx = TapsOf(x, fitted.cols, file.cols);
      const cv::Vec3b got = file.at<cv::Vec3b>(y, x);
      if (sure.contains({tx.lo, ty.lo}) && sure.contains({tx.hi, ty.hi})) {
        ++sureCount;
        if (got != painted.at<cv::Vec3b>(y, x)) ++sureWrong;
      } else if (!reach.contains({tx.lo, ty.lo}) && !reach.contains({tx.hi, ty.hi}) &&
                 !reach.contains({tx.lo, ty.hi}) && !reach.contains({tx.hi, ty.lo})) {
        if (got != untouched.at<cv::Vec3b>(y, x)) ++outsideWrong;
      }
    }
  }
  // The stroke must show: whole 20 x 20 cells of one colour that were not
  // one colour before.
  int wholeCells = 0, changedCells = 0;
  for (int cy = 0; cy + 20 <= fitted.rows; cy += 20) {
    for (int cx = 0; cx + 20 <= fitted.cols; cx += 20) {
      const cv::Rect cell(cx, cy, 20, 20);
      if ((cell & sure) != cell) continue;
      ++wholeCells;
      cv::Mat diff;
      cv::absdiff(fitted(cell), tiles(cell), diff);
      if (cv::countNonZero(diff.reshape(1)) > 0) ++changedCells;
    }
  }
  std::ostringstream problems;
  if (sureCount == 0) problems << "the stroke covers no pixel of the file; ";
  if (sureWrong) problems << sureWrong << " of " << sureCount << " pixels under the stroke are not the mosaic; ";
  if (outsideWrong) problems << outsideWrong << " pixels away from the stroke changed; ";
  if (wholeCells < 3) problems << "only " << wholeCells << " whole cells under the stroke; ";
  if (changedCells * 2 < wholeCells)
    problems << "only " << changedCells << " of " << wholeCells << " cells under the stroke changed; ";
  return problems.str();
}

std::string CheckShown(const std::string& screenshot, cv::Point at, const std::string& kind,
                       const std::string& photo, cv::Size clientSize) {
  const cv::Mat shot = cv::imread(screenshot, cv::IMREAD_COLOR);
  std::string error;
  PhotoMetadata metadata;
  const cv::Mat original = ReadPhoto(photo, &error, &metadata);
  if (shot.empty() || original.empty()) return "cannot read " + screenshot + " or " + photo;
  const cv::Mat fitted = FitLikeOpen(original, clientSize);
  cv::Mat expected;
  if (kind == "photo") {
    expected = fitted;
  } else if (kind == "sketch") {
    cv::cvtColor(fx::Sketch(fitted), expected, cv::COLOR_GRAY2BGR);
  } else if (kind == "nostalgic") {
    expected = fx::Nostalgic(fitted);
  } else {
    return "unknown picture " + kind;
  }
  // In sRGB on the screen, whatever the photo's RGB profile; a grey sketch
  // is shown as it is, as it is saved without that profile.
  if (kind != "sketch") expected = imageio::SrgbForScreen(metadata.IccProfile()).Converted(expected);
  const cv::Rect area(at, expected.size());
  if ((area & cv::Rect(0, 0, shot.cols, shot.rows)) != area)
    return "the picture area lies outside the screenshot";
  cv::Mat diff;
  cv::absdiff(shot(area), expected, diff);
  const int differing = cv::countNonZero(diff.reshape(1));
  if (differing != 0) {
    const cv::Scalar mean = cv::mean(diff);
    return std::to_string(differing) + " samples of the picture area differ from the " + kind +
           " (mean difference " + std::to_string((mean[0] + mean[1] + mean[2]) / 3) + ")";
  }
  return "";
}

std::string CheckSameArea(const std::string& a, const std::string& b, cv::Rect r) {
  const cv::Mat first = cv::imread(a, cv::IMREAD_COLOR);
  const cv::Mat second = cv::imread(b, cv::IMREAD_COLOR);
  if (first.empty() || second.empty()) return "cannot read " + a + " or " + b;
  if ((r & cv::Rect(0, 0, first.cols, first.rows)) != r || first.size() != second.size())
    return "the area lies outside the screenshots";
  cv::Mat diff;
  cv::absdiff(first(r), second(r), diff);
  const int differing = cv::countNonZero(diff.reshape(1));
  if (differing != 0) return std::to_string(differing) + " samples differ";
  return "";
}

}  // namespace e2e
