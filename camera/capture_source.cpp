#include "camera/capture_source.h"

#include <algorithm>
#include <string>
#include <thread>

namespace {

// The capture backends that read files rather than a live source.
bool ReadsFiles(const std::string& backend) {
  return backend == "FFMPEG" || backend == "CV_IMAGES" || backend == "CV_MJPEG";
}

}  // namespace

bool IsPipeline(const std::string& source) { return source.find('!') != std::string::npos; }

bool CaptureSource::Open() {
  m_opener(m_capture, m_camera);
  if (!m_capture.isOpened()) return false;
  // Asked once it is open: a request before opening is forgotten. A
  // PipeWire camera comes at the size PipeWire gives, its own, and a
  // pipeline asked for another size restarts, which it does not survive.
  if (!m_camera.pipewire && !IsPipeline(m_camera.source)) {
    m_capture.set(cv::CAP_PROP_FRAME_WIDTH, 800);
    m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, 600);
  }
  m_fps = m_capture.get(cv::CAP_PROP_FPS);
  if (ReadsFiles(m_capture.getBackendName())) {
    double fps = m_capture.get(cv::CAP_PROP_FPS);
    if (!(fps >= 1.0 && fps <= 120.0)) fps = 30.0;
    m_period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
    m_next = std::chrono::steady_clock::now();
  }
  return true;
}

bool CaptureSource::Read(cv::Mat& frame) {
  if (m_period.count() > 0) {
    std::this_thread::sleep_until(m_next);
    // Never a burst to catch up: a late read starts the pace again.
    m_next = std::max(m_next + m_period, std::chrono::steady_clock::now());
  }
  return m_capture.read(frame);
}
