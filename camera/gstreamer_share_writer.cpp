// A ShareWriter writing into a GStreamer pipeline that starts with
// "appsrc name=frames". GStreamer is used itself rather than through
// OpenCV's writer, which, when it is released, waits for the end of the
// stream to pass through the whole pipeline: pipewiresink does not always
// let it through once a reader has come and gone, and the window would hang
// on Close. Here the end is sent, given a moment, and the pipeline is then
// stopped whatever became of it, which removes the node.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstring>

#include "camera/camera_share.h"

namespace {

// How long the end of the stream is given to reach the readers.
constexpr GstClockTime kEndWait = 300 * GST_MSECOND;

class GStreamerWriter : public ShareWriter {
 public:
  explicit GStreamerWriter(std::string pipeline) : description_(std::move(pipeline)) {}
  ~GStreamerWriter() override { Close(); }
  GStreamerWriter(const GStreamerWriter&) = delete;
  GStreamerWriter& operator=(const GStreamerWriter&) = delete;

  bool Open(cv::Size size, double fps) override {
    Close();
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(description_.c_str(), &error);
    if (error) {
      g_error_free(error);
      if (pipeline_) gst_object_unref(pipeline_);
      pipeline_ = nullptr;
      return false;
    }
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline_), "frames");
    if (!source) {
      Close();
      return false;
    }
    source_ = GST_APP_SRC(source);
    size_ = size;
    // The rate as a fraction GStreamer keeps exactly: 30000/1001 for 29.97.
    const int denominator = 1001;
    const int numerator = static_cast<int>(fps * denominator + 0.5);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT,
                                        size.width, "height", G_TYPE_INT, size.height, "framerate",
                                        GST_TYPE_FRACTION, numerator, denominator, nullptr);
    gst_app_src_set_caps(source_, caps);
    gst_caps_unref(caps);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      Close();
      return false;
    }
    return true;
  }

  void Write(const cv::Mat& frame) override {
    if (!source_ || frame.size() != size_ || frame.type() != CV_8UC3) return;
    const gsize bytes = frame.total() * frame.elemSize();
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      gst_buffer_unref(buffer);
      return;
    }
    if (frame.isContinuous()) {
      std::memcpy(map.data, frame.data, bytes);
    } else {
      const size_t row = frame.cols * frame.elemSize();
      for (int y = 0; y < frame.rows; ++y) std::memcpy(map.data + y * row, frame.ptr(y), row);
    }
    gst_buffer_unmap(buffer, &map);
    gst_app_src_push_buffer(source_, buffer);  // takes the buffer
  }

  void Close() override {
    if (!pipeline_) return;
    if (source_) {
      gst_app_src_end_of_stream(source_);
      GstBus* bus = gst_element_get_bus(pipeline_);
      GstMessage* message =
          gst_bus_timed_pop_filtered(bus, kEndWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message) gst_message_unref(message);
      gst_object_unref(bus);
      gst_object_unref(source_);
      source_ = nullptr;
    }
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }

 private:
  std::string description_;
  GstElement* pipeline_ = nullptr;
  GstAppSrc* source_ = nullptr;
  cv::Size size_;
};

}  // namespace

std::unique_ptr<ShareWriter> GStreamerShareWriter(const std::string& pipeline) {
  return std::make_unique<GStreamerWriter>(pipeline);
}
