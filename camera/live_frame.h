#pragma once
// What flows through the camera window's live chain, and the two ends of
// it that other code plugs in: where pictures come from and where they go.
#include <chrono>
#include <opencv2/core.hpp>

// One picture of the chain and when the camera gave it. Pictures are shared
// between the stages, never written after they are handed on.
struct LiveFrame {
  cv::Mat picture;
  std::chrono::steady_clock::time_point captured;
  // The pictures a second the camera says it gives; 0 when it does not say.
  double sourceFps = 0;
};

// A camera as the chain reads it, on a thread of its own: both calls may
// block for as long as the camera likes (a camera that stops delivering
// blocks inside its read for good), and nobody waits for them.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // False when the camera cannot be opened.
  virtual bool Open() = 0;
  // The next picture, as soon as it comes; false when no more will.
  virtual bool Read(cv::Mat& frame) = 0;
  // The pictures a second it says it gives, once opened; 0 when it does
  // not say.
  virtual double FrameRate() const { return 0; }
};

// Where the live pictures go besides the window: each at the camera's own
// size, smoothing and filter applied, exactly as shown. Put runs on the
// sink's own thread and may take its time; pictures that come meanwhile
// are dropped but the newest, so a slow sink never holds up the others.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Put(const LiveFrame& frame) = 0;
};
