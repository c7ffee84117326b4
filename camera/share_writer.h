#pragma once
// The writer of one target of "Share as a camera": a stream of the shared
// pictures, at the camera's own size, into PipeWire or a loopback device.
// The tests give one of their own.
#include <opencv2/core.hpp>

class ShareWriter {
 public:
  virtual ~ShareWriter() = default;
  // Starts a stream of pictures of `size` at `fps` a second; false when the
  // target cannot take it.
  virtual bool Open(cv::Size size, double fps) = 0;
  // One picture of the opened size, three channels (BGR). Never waits on
  // whoever reads the stream: a slow reader misses pictures.
  virtual void Write(const cv::Mat& frame) = 0;
  // Ends the stream, so that readers see it end; also done when the writer goes.
  virtual void Close() = 0;
};
