#pragma once
// "Share as a camera" as a sink of the live chain: each picture, at the
// camera's own size and as shown, handed to the share with the rate the
// camera gives them at, on the sink's own thread, so that starting a stream
// or a reader's pace never holds up the window or the other sinks.
#include "camera/camera_share.h"
#include "camera/live_frame.h"

class ShareSink : public FrameSink {
 public:
  // `share` outlives the sink.
  explicit ShareSink(CameraShare& share) : m_share(share) {}
  void Put(const LiveFrame& frame) override { m_share.Feed(frame.picture, frame.sourceFps); }

 private:
  CameraShare& m_share;
};
