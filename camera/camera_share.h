#pragma once
// "Share as a camera": the live picture, as the window shows it, offered to
// other programs as a camera of its own: a PipeWire node that browsers,
// call and streaming programs read, and, where the v4l2loopback module is
// loaded, a V4L2 device for programs that read only those.
#include <functional>
#include <mutex>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "camera/share_writer.h"

// The shared camera's node in PipeWire: its name stays the same from one
// run to the next, so that a program told to use it finds it again.
extern const char kSharedCameraNodeName[];
extern const char kSharedCameraDescription[];  // what other programs list it as

// Where the shared picture goes: PipeWire for an empty `device`, otherwise
// the v4l2loopback device at that path.
struct ShareTarget {
  std::string device;
  bool operator==(const ShareTarget& other) const { return device == other.device; }
};

// The size and rate of the shared camera: the source's own, within
// 1920 x 1080 (a larger picture is scaled down in its shape, with even
// sides) and 30 a second; 30 when the source does not say.
struct ShareFormat {
  cv::Size size;
  double fps = 0;
};
ShareFormat SharedFormat(cv::Size source, double sourceFps);

// The GStreamer pipelines the picture is written into. Neither ever holds
// the window up: a leaky queue drops pictures a reader does not take, and
// the PipeWire node is driven by PipeWire's own timer rather than by its
// readers, which stalls none of them, however slow.
std::string PipeWireSharePipeline();
std::string LoopbackSharePipeline(const std::string& device);

// A writer into a GStreamer pipeline that starts with "appsrc
// name=frames"; it takes BGR pictures.
std::unique_ptr<ShareWriter> GStreamerShareWriter(const std::string& pipeline);
// The usual writer for a target.
std::unique_ptr<ShareWriter> SystemShareWriter(const ShareTarget& target);
using ShareWriterMaker = std::function<std::unique_ptr<ShareWriter>(const ShareTarget& target)>;

// The sharing itself: fed each processed picture at the source's size, it
// opens a writer for each target at the first picture, and again when the
// format changes (another camera chosen). Fed on the live chain's sink
// thread and set and stopped from the window: every call takes the lock,
// so that Stop returns with the streams ended and no picture half-written.
class CameraShare {
 public:
  explicit CameraShare(ShareWriterMaker maker = SystemShareWriter) : maker_(std::move(maker)) {}
  ~CameraShare() { Stop(); }
  CameraShare(const CameraShare&) = delete;
  CameraShare& operator=(const CameraShare&) = delete;

  void SetWriterMaker(ShareWriterMaker maker) {
    std::lock_guard<std::mutex> lock(mutex_);
    maker_ = maker ? std::move(maker) : SystemShareWriter;
  }
  // PipeWire and any further target; a change takes effect with the next
  // picture.
  void SetTargets(std::vector<ShareTarget> targets);
  // One processed picture (BGR or grey) at the camera's size.
  void Feed(const cv::Mat& picture, double sourceFps);
  // Ends every stream; the next Feed starts them again.
  void Stop();
  // Whether a stream is open.
  bool Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !writers_.empty();
  }

 private:
  void StopLocked();

  mutable std::mutex mutex_;
  ShareWriterMaker maker_;
  std::vector<ShareTarget> targets_{ShareTarget{}};
  std::vector<std::unique_ptr<ShareWriter>> writers_;
  ShareFormat format_;
  // No target could be opened at format_: tried again only for another
  // format or after Stop, not at every picture.
  bool failed_ = false;
};
