#pragma once
// A camera of the window's list as the live chain reads it: opened through
// OpenCV's capture, on the chain's capture thread.
#include <chrono>
#include <functional>
#include <opencv2/videoio.hpp>
#include <string>

#include "camera/camera_devices.h"
#include "camera/live_frame.h"

// A GStreamer pipeline given as a camera ("... ! appsink").
bool IsPipeline(const std::string& source);

class CaptureSource : public FrameSource {
 public:
  // Opens `camera` into the capture (the window's CameraOpener).
  using Opener = std::function<void(cv::VideoCapture& capture, const CameraChoice& camera)>;
  CaptureSource(Opener opener, CameraChoice camera) : m_opener(std::move(opener)), m_camera(std::move(camera)) {}

  bool Open() override;
  // A video file gives its pictures as fast as they are asked for; it is
  // read at its own frame rate, as a camera gives them.
  bool Read(cv::Mat& frame) override;
  double FrameRate() const override { return m_fps > 0 ? m_fps : 0; }

 private:
  Opener m_opener;
  CameraChoice m_camera;
  cv::VideoCapture m_capture;
  double m_fps = 0;
  std::chrono::steady_clock::duration m_period{};  // zero: the source keeps its own pace
  std::chrono::steady_clock::time_point m_next;
};
