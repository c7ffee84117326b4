#pragma once
// The camera window's live picture as a pipeline of stages, each on its own
// thread: capture; smoothing and the filter; the sinks (the recording, the
// shared camera), at the camera's own size; and the window's display, the
// only stage that scales, to the picture area. Between stages, one-picture
// queues that keep the newest (LatestFrame): the window never waits on the
// camera, the camera never waits on the window or on a slow sink.
//
// A camera that stops delivering holds its capture thread inside its read
// for good; that thread is left to it, owning nothing but the camera, and
// everything else goes on. The window asks PictureState() and says that no
// picture comes.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/latest_frame.h"
#include "camera/live_effects.h"
#include "camera/live_frame.h"

class LiveChain {
 public:
  // A camera silent for this long, opening or between pictures, gives no
  // picture: long enough for a camera's first picture after opening.
  static constexpr std::chrono::milliseconds kSilenceMs{3000};

  LiveChain();
  // Returns at once with a camera stuck in its read; a healthy one is
  // released first.
  ~LiveChain();
  LiveChain(const LiveChain&) = delete;
  LiveChain& operator=(const LiveChain&) = delete;

  // Reads `source` from now on, opened on the capture thread; the camera
  // before is let go.
  void Open(std::unique_ptr<FrameSource> source);
  // Stops reading; never waits for the camera.
  void Close();

  // What the picture is doing now.
  enum class Picture {
    Waiting,  // opened or opening, no picture yet
    Coming,
    None,     // nothing open, the camera failed or ended, or it is silent (kSilenceMs)
  };
  Picture PictureState() const;
  // The camera was opened and has not failed or been closed since.
  bool Opened() const;
  // The newest picture the camera gave, as it gave it; false unless
  // pictures are coming.
  bool LatestCaptured(cv::Mat* frame) const;

  // What the effects stage does to the pictures from now on.
  void SetEffects(const LiveEffects& effects);
  // The effects that failed on a picture, once: the failure, for the window
  // to report. Until Retry the effects stage drops what comes, since the
  // same effects would fail again on every picture.
  std::exception_ptr TakeFailure();
  void Retry();

  // Sinks get every picture the effects stage makes, from now on.
  void AddSink(std::shared_ptr<FrameSink> sink);
  // Once it returns, `sink` gets nothing more and no Put of it runs.
  void RemoveSink(const FrameSink* sink);

  // The display stage scales to `size` from now on; empty shows nothing.
  void SetDisplaySize(cv::Size size);
  // The newest picture scaled for the window, if one came since the last
  // call, and the camera's size it came at (where the effects ran).
  struct Shown {
    cv::Mat picture;
    cv::Size liveSize;
    std::chrono::steady_clock::time_point captured;
  };
  bool TakeShown(Shown* shown);

 private:
  struct CaptureRun;
  class SinkStage;
  class DisplaySink;
  static void Capture(std::shared_ptr<CaptureRun> run, std::shared_ptr<CaptureRun> previous,
                      std::shared_ptr<LatestFrame> input, std::unique_ptr<FrameSource> source);
  void ApplyEffects();

  std::shared_ptr<LatestFrame> m_input;  // shared with capture threads that may outlive the chain
  mutable std::mutex m_mutex;
  std::shared_ptr<CaptureRun> m_run;  // the camera read now; null when closed
  std::shared_ptr<CaptureRun> m_lastRun;  // the last opened, which the next waits to let go of its device
  LiveEffects m_effects;  // its face tracker unused: the effects stage keeps its own
  unsigned m_openings = 0;  // cameras opened so far
  bool m_failed = false;
  std::exception_ptr m_failure;
  std::vector<std::unique_ptr<SinkStage>> m_sinks;
  std::shared_ptr<DisplaySink> m_display;
  std::thread m_effectsThread;
};
