// The effects at the picture-area size, against their literal per-pixel
// forms and against the library calls or the library effect they compete with.
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/xphoto/oilpainting.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "effects/bilateral_filter.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/plain/mosaic_plain.h"
#include "effects/plain/oil_paint_plain.h"
#include "effects/plain/smooth_skin_plain.h"
#include "effects/smooth_skin.h"
#include "effect_table/effect_table.h"

namespace bench {
namespace {

const int kOilBrush = fx::kOilBrushSize.max;

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  return a.empty() || cv::norm(a, b, cv::NORM_INF) == 0;
}

void CheckSame(const std::string& what, const cv::Mat& ours, const cv::Mat& plain, Table& table) {
  if (!SameBytes(ours, plain)) table.Note("DIFFERENT BYTES: " + what + " differs from its plain form.");
}

// Pure wall-time goal: at most `limit` ms.
void TimeGoal(Row& row, double limit) {
  char text[32];
  std::snprintf(text, sizeof text, "<= %g ms", limit);
  row.goal = text;
  row.met = row.oursMs <= limit;
}

// Speed goal: at least `factor` times as fast as the library call replaced.
void FasterGoal(Row& row, double factor) {
  char text[32];
  std::snprintf(text, sizeof text, ">= %.1fx library", factor);
  row.goal = text;
  row.met = row.peerMs >= factor * row.oursMs;
}

// Overhead goal: no more than 10 % above the library calls alone.
void OverheadGoal(Row& row) {
  row.goal = "<= 1.10x library";
  row.met = row.oursMs <= 1.10 * row.peerMs;
}

void AddSmoothRow(const cv::Mat& photo, Table& table) {
  Row row{"smooth skin (Face Orlena)", SizeText(photo.size())};
  cv::Mat once = photo.clone(), plainOnce = photo.clone();
  fx::SmoothSkin(once);
  fx::plain::SmoothSkin(plainOnce);
  CheckSame(row.operation, once, plainOnce, table);

  // In place, as each press of the button smooths the working image again.
  cv::Mat working = photo.clone(), b;
  row.peer = "bilateralFilter 15 alone";
  std::tie(row.oursMs, row.peerMs) = PairedMedianMs(
      [&] { fx::SmoothSkin(working); },
      [&] { cv::bilateralFilter(photo, b, 15, 37.5, 37.5, cv::BORDER_DEFAULT); });
  working = photo.clone();
  row.plainMs = MedianMs([&] { fx::plain::SmoothSkin(working); });
  FasterGoal(row, 1.5);
  table.Add(row);
}

// Our bilateral filter against the library's, with the parameters of skin
// smoothing and of Cartoon, timed in turns: the kernel the program chose
// (the one it timed faster on its first photo), then each kernel forced,
// the AVX2 one as it runs on a processor without AVX-512. `photoName`, when
// given, ends each row's name.
void AddBilateralRows(const cv::Mat& photo, const std::string& photoName, Table& table) {
  const struct {
    const char* operation;
    int d;
    double sigma;
  } filters[] = {{"bilateral filter 15, 37.5 (smoothing)", 15, 37.5}, {"bilateral filter 9, 150 (Cartoon)", 9, 150.0}};
  const struct {
    fx::BilateralCode code;
    const char* name;
  } codes[] = {{fx::BilateralCode::kFastest, ""},
               {fx::BilateralCode::kAvx2, ", AVX2 kernel"},
               {fx::BilateralCode::kAvx512, ", AVX-512 kernel"}};
  const bool avx512 = cv::checkHardwareSupport(CV_CPU_AVX_512F) && cv::checkHardwareSupport(CV_CPU_AVX_512BW);
  for (const auto& c : codes) {
    if (c.code == fx::BilateralCode::kAvx512 && !avx512) continue;  // it would only be the AVX2 kernel again
    const fx::BilateralCode previous = fx::UseBilateralCode(c.code);
    for (const auto& f : filters) {
      Row row{std::string(f.operation) + c.name + (photoName.empty() ? "" : ", " + photoName), SizeText(photo.size())};
      cv::Mat ours, library;
      row.peer = "cv::bilateralFilter";
      std::tie(row.oursMs, row.peerMs) =
          PairedMedianMs([&] { fx::BilateralFilter(photo, ours, f.d, f.sigma, f.sigma, cv::BORDER_DEFAULT); },
                         [&] { cv::bilateralFilter(photo, library, f.d, f.sigma, f.sigma, cv::BORDER_DEFAULT); });
      CheckSame(row.operation, ours, library, table);
      FasterGoal(row, 1.5);
      table.Add(row);
    }
    fx::UseBilateralCode(previous);
  }
}

// The library calls Cartoon is built on, without its own mask and
// quantisation arithmetic.
void CartoonLibraryCalls(const cv::Mat& photo) {
  cv::Mat median, edges, smooth;
  cv::medianBlur(photo, median, 7);
  cv::Canny(median, edges, 20.0, 150.0, 3, false);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
  cv::dilate(edges, edges, kernel);
  cv::bilateralFilter(photo, smooth, 9, 150.0, 150.0, cv::BORDER_DEFAULT);
}

// The library calls a filter is judged against, where its row sets no time
// goal of its own: its overhead over them.
const std::map<std::string, void (*)(const cv::Mat&)>& FilterPeers() {
  static const std::map<std::string, void (*)(const cv::Mat&)> peers = {{"cartoon", CartoonLibraryCalls}};
  return peers;
}

// Each filter of the table, against its literal form where its row names one,
// held to its row's time goal or to its overhead over its library calls.
void AddFilterRows(const cv::Mat& photo, Table& table) {
  for (const fx::Effect* filter : fx::FilterListEffects()) {
    const auto peer = FilterPeers().find(filter->cliName);
    Row row{std::string("filter ") + filter->cliName, SizeText(photo.size())};
    cv::Mat ours, plain;
    if (filter->benchGoalMs > 0 || peer == FilterPeers().end()) {
      row.oursMs = MedianMs([&] { ours = filter->run(photo, {}); });
      if (filter->benchGoalMs > 0) TimeGoal(row, filter->benchGoalMs);
    } else {
      row.peer = "its library calls alone";
      std::tie(row.oursMs, row.peerMs) =
          PairedMedianMs([&] { ours = filter->run(photo, {}); }, [&] { peer->second(photo); });
      OverheadGoal(row);
    }
    if (filter->plain) {
      row.plainMs = MedianMs([&] { plain = filter->plain(photo, {}); }, 1500.0, 3);
      CheckSame(row.operation, ours, plain, table);
    }
    table.Add(row);
  }
}

void AddOilRow(const cv::Mat& photo, Table& table) {
  Row row{"oil paint, brush 8", SizeText(photo.size())};
  cv::Mat ours, plain, peer;
  row.oursMs = MedianMs([&] { ours = fx::OilPaint(photo, kOilBrush); });
  row.plainMs = MedianMs([&] { plain = fx::plain::OilPaint(photo, kOilBrush); }, 3000.0, 3);
  CheckSame(row.operation, ours, plain, table);
  row.peer = "xphoto::oilPainting 17,1";
  row.peerMs = MedianMs([&] { cv::xphoto::oilPainting(photo, peer, 2 * kOilBrush + 1, 1); }, 3000.0, 3);
  row.goal = "< 60 ms, < peer";
  row.met = row.oursMs < 60.0 && row.oursMs < row.peerMs;
  table.Add(row);
}

void AddMosaicRows(const cv::Mat& photo, Table& table) {
  Row whole{"mosaic, whole picture", SizeText(photo.size())};
  cv::Mat tiles, plainTiles;
  whole.oursMs = MedianMs([&] { fx::MakeMosaic(photo, tiles, fx::kMosaicCellSize); });
  whole.plainMs = MedianMs([&] { fx::plain::MakeMosaic(photo, plainTiles, fx::kMosaicCellSize); });
  CheckSame(whole.operation, tiles, plainTiles, table);
  TimeGoal(whole, 5);
  table.Add(whole);

  // One mouse event of a fast drag, as the window's callback handles it,
  // less the display: the brush squares of the 50 pixels from the last
  // event, each copied from the tiles. The pointer moves on so the squares
  // fall on fresh pixels.
  Row stroke{"mosaic brush, one drag event 50 px on", SizeText(photo.size())};
  cv::Mat canvas = photo.clone();
  cv::Point last(0, 0);
  int step = 0;
  auto event = [&] {
    ++step;
    const cv::Point at((step * 50) % (canvas.cols + 1), (step * 21) % (canvas.rows + 1));
    for (const cv::Rect& square :
         fx::MosaicBrushPath(last, at, canvas.cols, canvas.rows, fx::kMosaicBrushHalfWidth))
      fx::PaintMosaic(canvas, tiles, square);
    last = at;
  };
  stroke.oursMs = MedianMs(event, 100.0, 101, 1001);
  TimeGoal(stroke, 1);
  table.Add(stroke);
}

}  // namespace

void AddBilateralPhotoRows(const std::string& dataDir, cv::Size size, Table& table) {
  for (const char* name : {"astronaut.png", "baboon.jpg", "mona.png"}) {
    const cv::Mat fixture = cv::imread(dataDir + "/" + name, cv::IMREAD_COLOR);
    if (fixture.empty()) {
      table.Note(std::string("cannot read ") + name + " for the bilateral filter's rows");
      continue;
    }
    cv::Mat photo;
    cv::resize(fixture, photo, size, 0, 0, cv::INTER_LINEAR);
    const std::string file = name;
    AddBilateralRows(photo, file.substr(0, file.find('.')), table);
  }
}

std::string SizeText(cv::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

void AddEffectRows(const cv::Mat& photo, Table& table) {
  AddSmoothRow(photo, table);
  AddBilateralRows(photo, "", table);
  AddFilterRows(photo, table);
  AddOilRow(photo, table);
  AddMosaicRows(photo, table);
}

}  // namespace bench
