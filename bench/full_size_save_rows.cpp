// "Save" of a large photo after an edit in the window: the edit made again
// at the photo's size and written, against writing the photo as it is; and
// the memory the window's side of it takes, measured in a fresh process.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/image_state.h"
#include "bench/peak_memory.h"
#include "app/mosaic_tool.h"
#include "bench/render_after_edit.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "imageio/image_io.h"

namespace bench {
namespace {

// An edit as the window makes it, on the state fitted to the screen.
struct WindowEdit {
  std::string name;
  std::function<void(ImageState&)> apply;
  double goalRatio;  // the whole Save at most this many times the plain one
};

void RunNamed(ImageState& state, fx::EffectName name) {
  const fx::Effect& effect = fx::NamedEffect(name);
  fx::EffectArgs args;
  if (name == fx::EffectName::Oil) args.Set(fx::kOilBrushSize, 8);
  state.ApplyEffect(effect, args, effect.run(state.InputOf(effect), args));
}

std::vector<WindowEdit> WindowEdits() {
  std::vector<WindowEdit> edits = {
      {"nothing", [](ImageState&) {}, 1.1},  // the same write: the bound is the timing's noise
      {"\"Face Orlena\"", [](ImageState& s) { RunNamed(s, fx::EffectName::Smooth); }, 2.0},
  };
  const auto& filters = fx::FilterListEffects();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const fx::Effect* f = filters[i];
    edits.push_back({std::string("\"") + f->listItem + "\"",
                     [f, i](ImageState& s) { s.ApplyFilter(static_cast<int>(i) + 1, f, f->run(s.FilterBase(), {})); },
                     2.0});
  }
  edits.push_back({"\"Oil Paint\", brush 8", [](ImageState& s) { RunNamed(s, fx::EffectName::Oil); }, 3.0});
  // As the window paints a drag: a square at every pixel of the way, however
  // far apart the mouse events are.
  edits.push_back({"a mosaic stroke across", [](ImageState& s) {
                     s.TakeUpBrush(fx::kMosaicCellSize);
                     MosaicTool tool = *MosaicTool::For(s);
                     tool.BeginStroke(s);
                     const cv::Size size = tool.Source().size();
                     const cv::Point from(0, size.height / 2), to(size.width, size.height / 2);
                     tool.Paint(s, fx::MosaicBrushRect(from.x, from.y, size.width, size.height,
                                                       fx::kMosaicBrushHalfWidth));
                     for (const cv::Rect& square :
                          fx::MosaicBrushPath(from, to, size.width, size.height, fx::kMosaicBrushHalfWidth))
                       tool.Paint(s, square);
                   }, 2.0});
  return edits;
}

ImageState FittedState(const cv::Mat& photo, cv::Size area) {
  ImageState state = ImageState::Opened(photo, "photo.jpg");
  state.FitTo(area);
  return state;
}

}  // namespace

void AddFullSizeSaveRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, const std::string& tempDir,
                         Table& table) {
  // The test photo enlarged, with the grain of a camera's sensor: an
  // enlarged picture alone is smoother than any photo, and its JPEG is
  // written faster than a camera's would be.
  cv::Mat photo, grain(bigSize, CV_16SC3);
  cv::resize(fixture, photo, bigSize, 0, 0, cv::INTER_CUBIC);
  cv::randn(grain, 0, 4);
  cv::add(photo, grain, photo, cv::noArray(), CV_8UC3);
  const std::string path = tempDir + "/full-size.jpg";
  bool ok = true;
  const double plainMs = MedianMs([&] {
    std::string error;
    ok &= WriteImageAtomically(path, photo, &error);
  }, 3000.0, 5);
  const std::string size = SizeText(bigSize) + " from " + SizeText(FittedState(photo, pictureArea).Working().size());
  for (const WindowEdit& edit : WindowEdits()) {
    ImageState state = FittedState(photo, pictureArea);
    edit.apply(state);
    Row row{"Save after " + edit.name + ": full-size render, write", size};
    const RenderAfterEdit after(state);
    row.oursMs = MedianMs([&] {
      std::string error;
      ok &= WriteImageAtomically(path, after.Save(), &error);
    }, 3000.0, 3);
    row.peer = "write the photo as it is";
    row.peerMs = plainMs;
    char goal[48];
    std::snprintf(goal, sizeof goal, "<= %gx the plain write", edit.goalRatio);
    row.goal = goal;
    row.met = row.oursMs <= edit.goalRatio * plainMs;
    table.Add(row);
  }
  if (!ok) table.Note("A full-size Save failed: its row's time is not that of a written photo.");
}

// The hidden mode behind the memory rows: opens the JPEG at `path` as the
// window does, smooths the fitted picture and saves at full size, then
// prints the milliseconds and the peak resident kilobytes above those of
// the process before the photo, and the decoded photo's kilobytes.
int SaveMemory(const std::string& path, cv::Size pictureArea) {
  cv::setNumThreads(cv::getNumThreads());  // the thread pool up before the baseline
  cv::parallel_for_(cv::Range(0, 64), [](const cv::Range&) {});
  ResetPeak();
  const long before = PeakKb();
  const auto t0 = std::chrono::steady_clock::now();
  std::string error;
  cv::Mat photo = ReadPhoto(path, &error);
  if (photo.empty()) return 1;
  const long photoKb = static_cast<long>(photo.total() * photo.elemSize() / 1024);
  ImageState state = FittedState(photo, pictureArea);
  photo.release();
  RunNamed(state, fx::EffectName::Smooth);
  if (!WriteImageAtomically(path, state.RenderForSave(), &error)) return 1;
  std::printf("%.1f %ld %ld\n", ElapsedMs(t0), PeakKb() - before, photoKb);
  return 0;
}

void AddSaveMemoryRows(const cv::Mat& fixture, const std::vector<cv::Size>& sizes, cv::Size pictureArea,
                       const std::string& tempDir, Table& table) {
  for (const cv::Size size : sizes) {
    const std::string path = tempDir + "/memory-" + SizeText(size) + ".jpg";
    {
      cv::Mat big;
      cv::resize(fixture, big, size, 0, 0, cv::INTER_CUBIC);
      if (!cv::imwrite(path, big)) continue;
    }
    const FreshProcessPeak peak = MeasureInFreshProcess("--save-memory '" + path + "' " +
                                                        std::to_string(pictureArea.width) + " " +
                                                        std::to_string(pictureArea.height));
    std::remove(path.c_str());
    Row row{"Open, \"Face Orlena\", Save at full size (fresh process)", SizeText(size) + " JPEG"};
    row.oursMs = peak.ms;
    row.peer = peak.Text("start");
    row.goal = "peak <= 6x the photo";
    row.met = peak.Within(6.0);
    table.Add(row);
  }
}

}  // namespace bench
