// One tick of the camera window's 50 ms timer: read a frame, scale it to the
// picture area, copy it, smooth it when smoothing is on, put the live filter
// on it, show it. A video file stands in for the camera; the view is an
// OpenCV window on Qt's offscreen platform.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "camera/camera_share.h"
#include "camera/live_chain.h"
#include "camera/live_effects.h"
#include "camera/picture_fit.h"
#include "camera/share_sink.h"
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

// The live chain's goal: a 1280x720 camera at 30 frames a second.
const cv::Size kLiveCamera(1280, 720);
constexpr double kCameraFps = 30.0;
constexpr double kCameraFrameMs = 1000.0 / kCameraFps;

// Pictures of the fixture video at the camera's size, decoded beforehand so
// that the rows time the chain, not the decoder.
std::vector<cv::Mat> CameraPictures(Frames& frames, int count) {
  std::vector<cv::Mat> pictures;
  for (int i = 0; i < count; ++i) {
    cv::Mat frame;
    if (!frames.Read(frame)) {
      frames.Rewind();
      if (!frames.Read(frame)) break;
    }
    cv::Mat picture;
    cv::resize(frame, picture, kLiveCamera, 0, 0, cv::INTER_LINEAR);
    pictures.push_back(picture);
  }
  return pictures;
}

// A camera giving those pictures at 30 a second, on time whatever the
// chain does, as a camera's driver does.
class PacedCamera : public FrameSource {
 public:
  explicit PacedCamera(std::vector<cv::Mat> pictures) : m_pictures(std::move(pictures)) {}
  bool Open() override {
    m_next = std::chrono::steady_clock::now();
    return !m_pictures.empty();
  }
  bool Read(cv::Mat& frame) override {
    std::this_thread::sleep_until(m_next);
    m_next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(kCameraFrameMs));
    frame = m_pictures[m_count++ % m_pictures.size()];
    return true;
  }

 private:
  std::vector<cv::Mat> m_pictures;
  std::size_t m_count = 0;
  std::chrono::steady_clock::time_point m_next;
};

// How long after the camera gave it each picture reached a sink.
class LatencySink : public FrameSink {
 public:
  void Put(const LiveFrame& frame) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ms.push_back(ElapsedMs(frame.captured));
  }
  std::vector<double> Ms() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ms;
  }

 private:
  std::mutex m_mutex;
  std::vector<double> m_ms;
};

struct ChainRun {
  double sinkMs = -1;     // median, camera to sink
  double windowMs = -1;   // median, camera to the window's tick that takes it
  double sinkFps = 0;     // pictures reaching the sink a second
};

// The chain fed by a 30-a-second camera for `seconds`, with the window's
// 15 ms tick taking the display's pictures at a maximised window's size;
// the first second is left out, while the pool and caches warm up.
ChainRun RunChain(const std::vector<cv::Mat>& pictures, const LiveEffects& effects, double seconds,
                  std::shared_ptr<FrameSink> also = nullptr) {
  LiveChain chain;
  auto sink = std::make_shared<LatencySink>();
  chain.AddSink(sink);
  if (also) chain.AddSink(also);
  chain.SetEffects(effects);
  chain.SetDisplaySize(FitCentred(kLiveCamera, cv::Rect(cv::Point(), kMaximisedCameraArea)).size());
  chain.Open(std::make_unique<PacedCamera>(pictures));
  std::vector<double> window;
  const auto start = std::chrono::steady_clock::now();
  std::size_t warm = 0;
  while (ElapsedMs(start) < 1000.0 * (seconds + 1.0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    LiveChain::Shown shown;
    const bool warmedUp = ElapsedMs(start) > 1000.0;
    if (warmedUp && warm == 0) warm = sink->Ms().size();
    if (chain.TakeShown(&shown) && warmedUp) window.push_back(ElapsedMs(shown.captured));
  }
  chain.Close();
  std::vector<double> ms = sink->Ms();
  ChainRun run;
  ms.erase(ms.begin(), ms.begin() + std::min(warm, ms.size()));
  run.sinkMs = Median(ms);
  run.windowMs = Median(window);
  run.sinkFps = ms.size() / seconds;
  return run;
}

// The shared camera's writer, noting when each picture reaches it: what a
// reader that takes every picture would get, PipeWire's part left out.
class PacedWriter : public ShareWriter {
 public:
  bool Open(cv::Size, double) override { return true; }
  void Write(const cv::Mat&) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_times.push_back(std::chrono::steady_clock::now());
  }
  void Close() override {}
  std::vector<std::chrono::steady_clock::time_point> Times() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::chrono::steady_clock::time_point> m_times;
};

// "Share as a camera" on, with smoothing: the pictures a second written to
// the shared camera, which readers should get at the camera's 30.
void AddSharedPaceRow(const std::vector<cv::Mat>& pictures, Table& table) {
  PacedWriter* writer = nullptr;
  CameraShare share([&](const ShareTarget&) {
    auto made = std::make_unique<PacedWriter>();
    writer = made.get();
    return made;
  });
  const auto start = std::chrono::steady_clock::now();
  RunChain(pictures, LiveEffects{true, 0}, 3.0, std::make_shared<ShareSink>(share));
  const auto end = std::chrono::steady_clock::now();
  double fps = 0;
  if (writer) {
    const std::vector<std::chrono::steady_clock::time_point> times = writer->Times();
    // The first second left out, as the other chain rows do.
    const auto warm = start + std::chrono::seconds(1);
    const auto counted = std::count_if(times.begin(), times.end(), [&](auto t) { return t >= warm; });
    fps = counted / std::chrono::duration<double>(end - warm).count();
  }
  share.Stop();
  char name[96];
  std::snprintf(name, sizeof name, "live chain, smoothing, shared: %.1f pictures a second written", fps);
  Row row{name, SizeText(kLiveCamera) + " at 30 fps"};
  row.oursMs = fps > 0 ? 1000.0 / fps : -1;
  char goal[64];
  std::snprintf(goal, sizeof goal, "< %.1f ms a picture", 1000.0 / 25);
  row.goal = goal;  // readers get 25 a second or more
  row.met = fps >= 25;
  table.Add(row);
}

// Smoothing with each live filter at a 1280x720 camera's own size, where
// the chain now runs them: the effects stage's time for one picture, which
// 30 frames a second leave 33 ms for. Then the chain whole, fed at 30 a
// second: the pictures a second reaching a sink, and the latency it adds
// beyond the effects' own time, which should stay within two frames.
void AddLiveChainRows(Frames& frames, Table& table) {
  const std::vector<cv::Mat> pictures = CameraPictures(frames, 30);
  if (pictures.empty()) {
    table.Note("LIVE CHAIN NOT MEASURED: a frame could not be read.");
    return;
  }
  const std::string size = SizeText(kLiveCamera);
  const auto& filters = fx::FilterListEffects();
  char goal[64];
  std::snprintf(goal, sizeof goal, "< %.1f ms (30 fps)", kCameraFrameMs);
  double smoothingMs = 0;
  for (std::size_t i = 0; i <= filters.size(); ++i) {
    const LiveEffects live{true, static_cast<int>(i)};
    std::size_t n = 0;
    const double ms = MedianMs([&] { live.Apply(pictures[n++ % pictures.size()]); }, 1500.0, 5, 21);
    if (i == 0) smoothingMs = ms;
    Row row{std::string("live effects: smoothing") + (i ? std::string(" + ") + filters[i - 1]->listItem : ""), size};
    row.oursMs = ms;
    row.goal = goal;
    row.met = ms < kCameraFrameMs;
    table.Add(row);
  }

  std::snprintf(goal, sizeof goal, "< %.1f ms (2 frames)", 2 * kCameraFrameMs);
  const ChainRun bare = RunChain(pictures, LiveEffects{false, 0}, 3.0);
  Row sinkRow{"live chain latency, nothing on: camera to sink", size + " at 30 fps"};
  sinkRow.oursMs = bare.sinkMs;
  sinkRow.goal = goal;
  sinkRow.met = bare.sinkMs >= 0 && bare.sinkMs < 2 * kCameraFrameMs;
  table.Add(sinkRow);
  Row windowRow{"live chain latency, nothing on: camera to window", size + " at 30 fps"};
  windowRow.oursMs = bare.windowMs;
  windowRow.goal = goal;
  windowRow.met = bare.windowMs >= 0 && bare.windowMs < 2 * kCameraFrameMs;
  table.Add(windowRow);

  const ChainRun smoothed = RunChain(pictures, LiveEffects{true, 0}, 3.0);
  Row beyond{"live chain latency beyond smoothing's own, camera to window", size + " at 30 fps"};
  beyond.oursMs = smoothed.windowMs - smoothingMs;
  beyond.goal = goal;
  beyond.met = smoothed.windowMs >= 0 && beyond.oursMs < 2 * kCameraFrameMs;
  table.Add(beyond);
  char rate[96];
  std::snprintf(rate, sizeof rate, "live chain, smoothing: %.1f pictures a second at a sink", smoothed.sinkFps);
  Row fps{rate, size + " at 30 fps"};
  fps.oursMs = smoothed.sinkFps > 0 ? 1000.0 / smoothed.sinkFps : -1;
  std::snprintf(goal, sizeof goal, "< %.1f ms a picture", kCameraFrameMs * 1.05);
  fps.goal = goal;  // 30 a second, give or take a picture at either end
  fps.met = smoothed.sinkFps >= kCameraFps / 1.05;
  table.Add(fps);
  AddSharedPaceRow(pictures, table);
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
  AddLiveChainRows(frames, table);
}

}  // namespace bench
