// One tick of the camera window's 50 ms timer: read a frame, scale it to the
// picture area, copy it, smooth it when smoothing is on, put the live filter
// on it, show it. A video file stands in for the camera; the view is an
// OpenCV window on Qt's offscreen platform.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "camera/live_effects.h"
#include "camera/picture_fit.h"
#include "effect_table/effect_table.h"
#include "effects/bilateral_filter.h"
#include "effects/smooth_skin.h"
#include "platform/image_view.h"

namespace bench {
namespace {

constexpr int kTicks = 61;
// The camera window's view, not embedded.
ImageView& View() {
  static ImageView view("video");
  return view;
}
// The picture area of a maximised camera window on a 1920x1080 screen: 80 %
// of the client area each way.
const cv::Size kMaximisedCameraArea(1536, 848);
constexpr double kTimerMs = 50.0;

class Frames {
 public:
  explicit Frames(std::string path) : path_(std::move(path)) { Open(); }
  bool IsOpened() const { return capture_.isOpened(); }
  cv::Size FrameSize() const {
    return {static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_WIDTH)),
            static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT))};
  }
  // Starts the file again when it has run out: a camera never does.
  void Rewind() { Open(); }
  bool Read(cv::Mat& frame) { return capture_.read(frame) && !frame.empty(); }

 private:
  void Open() { capture_.open(path_, cv::CAP_FFMPEG); }
  std::string path_;
  cv::VideoCapture capture_;
};

// Median over kTicks ticks, each timed on its own: a tick that finds the end
// of the file is dropped, and the file started again. Negative when a frame
// cannot be read even from the start of the file.
template <typename Show>
double TickMs(Frames& frames, cv::Size viewSize, Show&& show) {
  std::vector<double> ms;
  cv::Mat frame, shown;
  bool rewound = false;
  while (static_cast<int>(ms.size()) < kTicks + 1) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!frames.Read(frame)) {
      if (rewound) return -1.0;
      frames.Rewind();
      rewound = true;
      continue;
    }
    rewound = false;
    cv::Mat resized;
    cv::resize(frame, resized, viewSize, 0, 0, cv::INTER_LINEAR);
    shown = resized.clone();
    show(shown);
    ms.push_back(ElapsedMs(t0));
  }
  ms.erase(ms.begin());  // the first tick warms up
  return Median(ms);
}

void Show(const cv::Mat& image) {
  View().Show(image);
  QCoreApplication::processEvents();
}

// One whole tick with smoothing on; false when no frame could be read even
// from the start of the file.
bool SmoothedTick(Frames& frames, cv::Size viewSize) {
  cv::Mat frame;
  if (!frames.Read(frame)) {
    frames.Rewind();
    if (!frames.Read(frame)) return false;
  }
  cv::Mat resized;
  cv::resize(frame, resized, viewSize, 0, 0, cv::INTER_LINEAR);
  cv::Mat shown = resized.clone();
  fx::SmoothSkin(shown);
  Show(shown);
  return true;
}

std::string PerSecond(const char* what, double tickMs) {
  // A tick longer than the timer's period delays the next one; a shorter one
  // waits for it.
  char text[64];
  std::snprintf(text, sizeof text, "%s, %.1f a second", what, 1000.0 / std::max(kTimerMs, tickMs));
  return text;
}

// The tick with smoothing on, with our bilateral filter and with the
// library's (as before), timed in turns; then the live pictures a second
// the window can show with each.
void AddSmoothedTickRows(Frames& frames, Table& table) {
  const std::string size = SizeText(frames.FrameSize()) + " -> " + SizeText(kMaximisedCameraArea);
  bool read = true;
  auto ours = [&] { read = SmoothedTick(frames, kMaximisedCameraArea) && read; };
  auto library = [&] {
    const fx::BilateralCode before = fx::UseBilateralCode(fx::BilateralCode::kLibrary);
    read = SmoothedTick(frames, kMaximisedCameraArea) && read;
    fx::UseBilateralCode(before);
  };
  Row tick{"camera tick + smoothing + imshow", size};
  tick.peer = "same, library's bilateral filter";
  std::tie(tick.oursMs, tick.peerMs) = PairedMedianMs(ours, library);
  tick.goal = "< 50 ms timer";
  tick.met = tick.oursMs < kTimerMs;
  table.Add(tick);

  Row live{PerSecond("live pictures, maximised, smoothing on", tick.oursMs), "tick or timer ms"};
  live.oursMs = std::max(kTimerMs, tick.oursMs);
  live.peer = PerSecond("library's filter", tick.peerMs);
  live.peerMs = std::max(kTimerMs, tick.peerMs);
  live.goal = "more than library's";
  live.met = live.oursMs < live.peerMs || live.oursMs == kTimerMs;
  table.Add(live);
  if (!read) table.Note("CAMERA TICK FAILED: a frame could not be read.");
}

// The tick with each live filter, alone and after smoothing, as the window
// runs it (LiveEffects), at the picture a maximised window shows of a 16:9
// camera: the largest a camera's picture gets there.
void AddLiveFilterRows(Frames& frames, Table& table) {
  const cv::Rect fitted = FitCentred({16, 9}, cv::Rect(cv::Point(), kMaximisedCameraArea));
  const std::string size = SizeText(frames.FrameSize()) + " -> " + SizeText(fitted.size());
  const auto& filters = fx::FilterListEffects();
  bool read = true;
  for (bool smooth : {false, true}) {
    for (std::size_t i = 0; i < filters.size(); ++i) {
      const LiveEffects live{smooth, static_cast<int>(i) + 1};
      cv::Mat shown;
      const double ms = MedianMs(
          [&] {
            cv::Mat frame;
            if (!frames.Read(frame)) {
              frames.Rewind();
              if (!frames.Read(frame)) {
                read = false;
                return;
              }
            }
            cv::Mat picture;
            cv::resize(frame, picture, fitted.size(), 0, 0, cv::INTER_LINEAR);
            Show(live.Apply(picture));
          },
          1500.0, 5, 21);
      Row row{std::string("camera tick + ") + (smooth ? "smoothing + " : "") + filters[i]->listItem + " + imshow",
              size};
      row.oursMs = ms;
      row.goal = "< 50 ms timer";
      row.met = ms < kTimerMs;
      table.Add(row);
    }
  }
  if (!read) table.Note("CAMERA TICK FAILED: a frame could not be read.");
}

// "Skin only" live at 1280 x 720: a portrait standing in for a camera that
// sees a face, moved a pixel a frame so that the face is followed, not
// found again each time. The row times one frame's LiveEffects, search in
// the background included; its peer is "Face Orlena" on the whole frame.
void AddLiveSkinOnlyRows(const std::string& portraitPath, Table& table) {
  const cv::Size size(1280, 720);
  const cv::Mat portrait = cv::imread(portraitPath, cv::IMREAD_COLOR);
  if (portrait.empty()) {
    table.Note("live skin-only rows left out: cannot read " + portraitPath);
    return;
  }
  // The portrait's height filling the frame, its face in the middle.
  cv::Mat scaled;
  const double scale = static_cast<double>(size.height) / portrait.rows;
  cv::resize(portrait, scaled, cv::Size(), scale, scale, cv::INTER_LINEAR);
  cv::Mat camera(size, CV_8UC3, cv::Scalar(40, 40, 40));
  const int left = (size.width - scaled.cols) / 2;
  scaled.copyTo(camera(cv::Rect(left, 0, scaled.cols, scaled.rows)));

  int step = 0;
  auto frame = [&] {
    const int dx = (step++ % 40) - 20;  // to and fro across 40 pixels
    cv::Mat moved;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, 0);
    cv::warpAffine(camera, moved, shift, size, cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return moved;
  };
  // The frames made beforehand: the row times the window's work, not ours.
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 40; ++i) frames.push_back(frame());

  LiveEffects skinOnly;
  skinOnly.smooth = true;
  skinOnly.skinOnly = true;
  // Until the face is found (the model's first load included).
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!found && std::chrono::steady_clock::now() < until)
    found = cv::norm(skinOnly.Apply(frames[0]), frames[0], cv::NORM_INF) > 0;
  if (!found) {
    table.Note("LIVE SKIN ONLY FAILED: no face found in " + portraitPath);
    return;
  }
  std::size_t next = 0;
  const LiveEffects whole{true, 0};
  Row row{"live frame, Skin only smoothing", SizeText(size) + ", portrait"};
  row.peer = "Face Orlena, whole frame";
  std::tie(row.oursMs, row.peerMs) =
      PairedMedianMs([&] { skinOnly.Apply(frames[next++ % frames.size()]); },
                     [&] { whole.Apply(frames[next++ % frames.size()]); });
  row.goal = "< 33.3 ms (30 a second)";
  row.met = row.oursMs < 1000.0 / 30;
  table.Add(row);
}

}  // namespace

void AddCameraRows(const std::string& videoPath, const std::string& portraitPath, cv::Size viewSize, Table& table) {
  Frames frames(videoPath);
  if (!frames.IsOpened()) {
    table.Note("camera tick not measured: cannot open " + videoPath + " with FFmpeg");
    return;
  }
  const std::string size = SizeText(frames.FrameSize()) + " -> " + SizeText(viewSize);

  Row bare{"camera tick: read, resize, copy", size};
  bare.oursMs = TickMs(frames, viewSize, [](const cv::Mat&) {});
  table.Add(bare);

  // The display as the window's event loop would do it after the tick: the
  // image handed to the view, then the view repainted.
  Row shown{"camera tick + imshow, offscreen", size};
  View().Create(viewSize.width, viewSize.height);
  shown.oursMs = TickMs(frames, viewSize, Show);
  shown.goal = "< 10 ms";
  shown.met = shown.oursMs >= 0 && shown.oursMs < 10.0;
  table.Add(shown);
  if (bare.oursMs < 0 || shown.oursMs < 0) table.Note("CAMERA TICK FAILED: a frame could not be read.");
  AddSmoothedTickRows(frames, table);
  AddLiveFilterRows(frames, table);
  AddLiveSkinOnlyRows(portraitPath, table);
}

}  // namespace bench
