#include "camera/live_chain.h"

#include <algorithm>

#include "camera/picture_fit.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a new camera waits for the one before to let go of its device
// (the same camera opened again), and the chain's end for a healthy camera
// to finish its read: a frame's time is plenty, a stuck camera is left.
constexpr std::chrono::milliseconds kReleaseWait{1000};

}  // namespace

// What one capture thread shares with the chain. The thread holds it, and
// the chain lets go of it at Close: a thread stuck in its camera's read
// keeps nothing else alive.
struct LiveChain::CaptureRun {
  mutable std::mutex mutex;
  std::condition_variable exitedChange;
  bool stopped = false;  // the chain let go: push nothing more
  bool opened = false;
  bool ended = false;  // could not open, or the camera said no more
  bool exited = false;  // the thread is done and the camera released
  Clock::time_point started = Clock::now();
  Clock::time_point lastFrame;
  cv::Mat latest;  // as the camera gave it

  Picture State(Clock::time_point now) const {
    if (stopped || ended) return Picture::None;
    const Clock::time_point since = latest.empty() ? started : lastFrame;
    if (now - since > kSilenceMs) return Picture::None;
    return latest.empty() ? Picture::Waiting : Picture::Coming;
  }
  bool WaitExited(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return exitedChange.wait_for(lock, timeout, [&] { return exited; });
  }
};

// One sink on its own thread, fed through a one-picture queue.
class LiveChain::SinkStage {
 public:
  explicit SinkStage(std::shared_ptr<FrameSink> sink) : m_sink(std::move(sink)), m_thread([this] { Run(); }) {}
  ~SinkStage() {
    m_queue.Close();
    m_thread.join();
  }
  void Offer(const LiveFrame& frame) { m_queue.Put(frame); }
  const FrameSink* Sink() const { return m_sink.get(); }

 private:
  void Run() {
    for (LiveFrame frame; m_queue.Take(&frame);) {
      // A sink in trouble loses its picture; the chain and the other sinks
      // go on.
      try {
        m_sink->Put(frame);
      } catch (...) {
      }
    }
  }
  std::shared_ptr<FrameSink> m_sink;
  LatestFrame m_queue;
  std::thread m_thread;  // last: it starts once the rest is there
};

// The window's display: the picture scaled to the picture area, kept for
// the window to take when its timer comes.
class LiveChain::DisplaySink : public FrameSink {
 public:
  void SetSize(cv::Size size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_size = size;
  }
  void Put(const LiveFrame& frame) override {
    cv::Size size;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      size = m_size;
    }
    if (size.empty()) return;
    Shown shown{ScaleForView(frame.picture, size), frame.picture.size(), frame.captured};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown = std::move(shown);
    m_full = true;
  }
  bool Take(Shown* shown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_full) return false;
    *shown = std::move(m_shown);
    m_shown = Shown();
    m_full = false;
    return true;
  }

 private:
  std::mutex m_mutex;
  cv::Size m_size;
  Shown m_shown;
  bool m_full = false;
};

LiveChain::LiveChain() : m_input(std::make_shared<LatestFrame>()), m_display(std::make_shared<DisplaySink>()) {
  m_sinks.push_back(std::make_unique<SinkStage>(m_display));
  m_effectsThread = std::thread([this] { ApplyEffects(); });
}

LiveChain::~LiveChain() {
  Close();
  std::shared_ptr<CaptureRun> run;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    run = m_lastRun;
  }
  // A camera mid-read releases its device within a frame; the program's
  // end does not wait for one that is stuck.
  if (run) run->WaitExited(kReleaseWait);
  m_input->Close();
  m_effectsThread.join();
  m_sinks.clear();
}

void LiveChain::Open(std::unique_ptr<FrameSource> source) {
  auto run = std::make_shared<CaptureRun>();
  Close();
  std::shared_ptr<CaptureRun> previous;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    previous = std::exchange(m_lastRun, run);
    m_run = run;
    ++m_openings;
  }
  std::thread(Capture, run, previous, m_input, std::move(source)).detach();
}

void LiveChain::Close() {
  std::shared_ptr<CaptureRun> run;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    run = std::move(m_run);
  }
  if (!run) return;
  std::lock_guard<std::mutex> lock(run->mutex);
  run->stopped = true;
}

void LiveChain::Capture(std::shared_ptr<CaptureRun> run, std::shared_ptr<CaptureRun> previous,
                        std::shared_ptr<LatestFrame> input, std::unique_ptr<FrameSource> source) {
  // The same device may be opened again: give the camera before a moment
  // to let go of it. A stuck one keeps it anyway.
  if (previous) previous->WaitExited(kReleaseWait);
  previous.reset();
  bool opened = false;
  try {
    opened = source->Open();
  } catch (...) {
  }
  double fps = 0;
  if (opened) {
    try {
      fps = source->FrameRate();
    } catch (...) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    run->opened = opened;
    run->ended = !opened;
  }
  while (opened) {
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      if (run->stopped) break;
    }
    cv::Mat frame;  // a new one each time: the one before is in the chain
    bool read = false;
    try {
      read = source->Read(frame) && !frame.empty();
    } catch (...) {
    }
    const Clock::time_point now = Clock::now();
    // Under the run's lock: once Close has returned, nothing more comes.
    std::lock_guard<std::mutex> lock(run->mutex);
    if (run->stopped) break;
    if (!read) {
      run->ended = true;
      break;
    }
    run->latest = frame;
    run->lastFrame = now;
    input->Put({frame, now, fps});
  }
  source.reset();  // the camera released here, on its own thread
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    run->exited = true;
  }
  run->exitedChange.notify_all();
}

void LiveChain::ApplyEffects() {
  // The face "Skin only" follows is this thread's alone (the tracker is not
  // made for two), and follows one camera's frames one after the other:
  // made again for each camera opened.
  std::shared_ptr<face::LiveFaceTracker> tracker;
  unsigned followed = 0;
  for (LiveFrame frame; m_input->Take(&frame);) {
    LiveEffects effects;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_failed) continue;
      effects = m_effects;
      if (followed != m_openings) tracker.reset();
      followed = m_openings;
    }
    effects.tracker = tracker;
    LiveFrame out{cv::Mat(), frame.captured, frame.sourceFps};
    try {
      out.picture = effects.Apply(frame.picture);
      tracker = effects.tracker;
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_failed = true;
      m_failure = std::current_exception();
      continue;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& sink : m_sinks) sink->Offer(out);
  }
}

LiveChain::Picture LiveChain::PictureState() const {
  std::shared_ptr<CaptureRun> run;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    run = m_run;
  }
  if (!run) return Picture::None;
  std::lock_guard<std::mutex> lock(run->mutex);
  return run->State(Clock::now());
}

bool LiveChain::Opened() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_run) return false;
  std::lock_guard<std::mutex> runLock(m_run->mutex);
  return m_run->opened && !m_run->ended && !m_run->stopped;
}

bool LiveChain::LatestCaptured(cv::Mat* frame) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_run) return false;
  std::lock_guard<std::mutex> runLock(m_run->mutex);
  if (m_run->State(Clock::now()) != Picture::Coming) return false;
  *frame = m_run->latest;
  return true;
}

void LiveChain::SetEffects(const LiveEffects& effects) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_effects = effects;
}

std::exception_ptr LiveChain::TakeFailure() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::exchange(m_failure, nullptr);
}

void LiveChain::Retry() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failed = false;
  m_failure = nullptr;
}

void LiveChain::AddSink(std::shared_ptr<FrameSink> sink) {
  auto stage = std::make_unique<SinkStage>(std::move(sink));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sinks.push_back(std::move(stage));
}

void LiveChain::RemoveSink(const FrameSink* sink) {
  std::unique_ptr<SinkStage> removed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](const auto& s) { return s->Sink() == sink; });
    if (it == m_sinks.end()) return;
    removed = std::move(*it);
    m_sinks.erase(it);
  }
  removed.reset();  // waits for a Put under way, outside the lock the effects stage takes
}

void LiveChain::SetDisplaySize(cv::Size size) { m_display->SetSize(size); }

bool LiveChain::TakeShown(Shown* shown) { return m_display->Take(shown); }
