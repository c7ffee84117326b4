#pragma once
// The recording as a sink of the live chain: Video.avi plays at 20 frames a
// second and holds one frame for every 50 ms since "Record", whatever the
// camera's pace. Each picture fills the slots that passed since the one
// before, so the video keeps the pace of what happened, and a camera
// faster than that has pictures left out.
#include <atomic>
#include <chrono>
#include <opencv2/videoio.hpp>

#include "camera/live_frame.h"

class RecordingSink : public FrameSink {
 public:
  static constexpr double kFps = 20.0;
  static constexpr std::chrono::milliseconds kFramePeriod{50};

  // Writes into `writer`, open at `size`, which outlives the sink; the
  // slots count from `start`.
  RecordingSink(cv::VideoWriter& writer, cv::Size size, std::chrono::steady_clock::time_point start)
      : m_writer(writer), m_size(size), m_start(start) {}

  // The file keeps the size it started with: a picture of another size
  // (another camera chosen) is fitted inside it.
  void Put(const LiveFrame& frame) override;
  // Frames in the file, counting the repeats.
  int FramesWritten() const { return m_written.load(); }

 private:
  cv::VideoWriter& m_writer;
  const cv::Size m_size;
  const std::chrono::steady_clock::time_point m_start;
  std::atomic<int> m_written{0};
};
