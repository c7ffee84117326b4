/*
 * Turns processed pictures into streams that other programs read as a camera. Feed works out the
 * format, opens a writer for each target when none is open, and hands them all the same BGR
 * picture; the pipeline functions build the text the usual writers run. Targets, writers, format
 * and the failure flag are guarded by one mutex, which StopLocked expects its caller to hold.
 */
#include "camera/camera_share.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

const char kSharedCameraNodeName[] = "corvish-orlena";
const char kSharedCameraDescription[] = "Corvish Orlena";

namespace {

constexpr int kMaxWidth = 1920, kMaxHeight = 1080;
constexpr double kMaxFps = 30;

// YUY2 is the raw format every camera reader takes, browsers included.
const char kRawFormat[] = "video/x-raw,format=YUY2";

// The pictures, stamped with the time they come, converted and then queued
// where a reader that falls behind loses the oldest.
std::string SourceAndQueue() {
  return std::string(
             "appsrc name=frames is-live=true do-timestamp=true format=time max-buffers=2 leaky-type=downstream "
             "! videoconvert ! ") +
         kRawFormat +
         " ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0";
}

}  // namespace

ShareFormat SharedFormat(cv::Size source, double sourceFps) {
  ShareFormat format;
  // NaN fails the first test and infinity the second, so both give 30, as zero does; 60 is cut to
  // 30 and 15 stays.
  format.fps = sourceFps > 0 && std::isfinite(sourceFps) ? std::min(sourceFps, kMaxFps) : kMaxFps;
  if (source.width <= 0 || source.height <= 0) return format;
  double scale = std::min(1.0, std::min(double(kMaxWidth) / source.width, double(kMaxHeight) / source.height));
  // Integer halving and doubling rounds down to even sides, as YUY2 shares colour between two
  // neighbouring pixels: 853 x 480 becomes 852 x 480.
  format.size = cv::Size(std::max(2, int(source.width * scale) / 2 * 2), std::max(2, int(source.height * scale) / 2 * 2));
  return format;
}

std::string PipeWireSharePipeline() {
  // identity drops the allocation query, whose answer from pipewiresink
  // would otherwise tie our buffers to the reader's pace.
  return SourceAndQueue() +
         " ! identity drop-allocation=true ! pipewiresink mode=provide "
         "stream-properties=\"props,media.class=Video/Source,media.role=Camera,node.name=" +
         kSharedCameraNodeName + ",node.description=\\\"" + kSharedCameraDescription +
         "\\\",node.group=pipewire.dummy\"";
}

std::string LoopbackSharePipeline(const std::string& device) {
  std::string quoted;
  for (char c : device) {
    // A bare quote would end the quoted device value early in the pipeline text.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return SourceAndQueue() + " ! v4l2sink device=\"" + quoted + "\" sync=false";
}

std::unique_ptr<ShareWriter> SystemShareWriter(const ShareTarget& target) {
  return GStreamerShareWriter(target.device.empty() ? PipeWireSharePipeline() : LoopbackSharePipeline(target.device));
}

void CameraShare::SetTargets(std::vector<ShareTarget> targets) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting the same list again leaves open streams running.
  if (targets == targets_) return;
  targets_ = std::move(targets);
  StopLocked();
}

void CameraShare::Feed(const cv::Mat& picture, double sourceFps) {
  if (picture.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const ShareFormat format = SharedFormat(picture.size(), sourceFps);
  const bool sameFormat = format.size == format_.size && format.fps == format_.fps;
  if (!sameFormat) StopLocked();
  if (writers_.empty()) {
    if (failed_ && sameFormat) return;
    format_ = format;
    for (const ShareTarget& target : targets_) {
      std::unique_ptr<ShareWriter> writer = maker_(target);
      // A target that does not open is left out while another works, and is not tried again until
      // the streams stop.
      if (writer && writer->Open(format.size, format.fps)) writers_.push_back(std::move(writer));
    }
    failed_ = writers_.empty();
    if (failed_) return;
  }
  cv::Mat colour;
  if (picture.channels() == 1) {
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
  } else {
    colour = picture;
  }
  // The size differs here, so resize allocates new pixels and the caller's picture, which colour
  // may share, stays untouched.
  if (colour.size() != format_.size) cv::resize(colour, colour, format_.size, 0, 0, cv::INTER_AREA);
  for (const auto& writer : writers_) writer->Write(colour);
}

void CameraShare::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  StopLocked();
}

void CameraShare::StopLocked() {
  for (const auto& writer : writers_) writer->Close();
  writers_.clear();
  // Forgetting the failure lets the next Feed try the targets again.
  failed_ = false;
}
