// The libjpeg calls are jpeg_codec.cpp's, in the same order and with the
// same settings (jpeg_parts.h), so that the same library makes the same
// pixels and the same file; only the number of rows each call takes
// differs, which changes neither. tests/cli compares the two byte for byte.
#include "imageio/jpeg_stream.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include <jpeglib.h>

#include "imageio/jpeg_parts.h"
#include "imageio/native_codecs.h"

namespace imageio {
namespace {

// Four iMCU rows of a 4:2:0 photo: 2.3 MB of a 12000-pixel-wide one.
constexpr int kBandRows = 64;
// One band being decoded, one passed, one encoded, and one waiting, so
// that a stage that is briefly slower does not hold the others up.
constexpr int kBands = 4;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Warnings, held back: should the stream fail, the whole-photo way
  // decodes the file again and prints them itself.
  std::vector<std::string> messages;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void KeepMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  reinterpret_cast<ErrorManager*>(info->err)->messages.push_back(text);
}

void UseErrorManager(j_common_ptr info, ErrorManager& error) {
  info->err = jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  error.pub.output_message = KeepMessage;
}

struct Decompressor {
  jpeg_decompress_struct info;
  ErrorManager error;
  jpeg_source_mgr source;
  Decompressor() {
    UseErrorManager(reinterpret_cast<j_common_ptr>(&info), error);
    jpeg_create_decompress(&info);
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// The functions that call libjpeg hold nothing with a destructor, which
// its longjmp would skip.
bool StartDecoding(Decompressor& d, const std::vector<uchar>& bytes) {
  j_decompress_ptr info = &d.info;
  if (setjmp(d.error.jump)) return false;
  jpeg_save_markers(info, kJpegApp1, 0xffff);
  ReadJpegFromMemory(info, &d.source, bytes);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  jpeg_calc_output_dimensions(info);
  const long width = info->output_width, height = info->output_height;
  if (width <= 0 || height <= 0 || !WithinSizeLimit(width, height)) return false;
  if (info->num_components == 4) return false;  // CMYK: folded by hand on the whole photo
  const int orientation = FirstApp1Orientation(info);
  if (orientation > 1) return false;  // turned or mirrored: the whole photo moves
  info->out_color_space = JCS_EXT_BGR;
  info->out_color_components = 3;
  return jpeg_start_decompress(info) == TRUE;
}

bool ReadBand(Decompressor& d, cv::Mat& band, int rows) {
  if (setjmp(d.error.jump)) return false;
  JSAMPROW pointers[kBandRows];
  for (int y = 0; y < rows; ++y) pointers[y] = band.ptr<uchar>(y);
  for (int got = 0; got < rows;) {
    const JDIMENSION read = jpeg_read_scanlines(&d.info, pointers + got, static_cast<JDIMENSION>(rows - got));
    if (read == 0) return false;
    got += static_cast<int>(read);
  }
  return true;
}

bool FinishDecoding(Decompressor& d) {
  if (setjmp(d.error.jump)) return false;
  jpeg_finish_decompress(&d.info);
  return true;
}

// The file grows in the vector itself, doubling as it fills.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uchar>* out;
};

void InitDestination(j_compress_ptr) {}
boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  const std::size_t full = dest->out->size();
  dest->out->resize(full * 2);
  dest->pub.next_output_byte = dest->out->data() + full;
  dest->pub.free_in_buffer = full;
  return TRUE;
}
void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<VectorDestination*>(info->dest);
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

struct Compressor {
  jpeg_compress_struct info;
  ErrorManager error;
  VectorDestination dest;
  explicit Compressor(std::vector<uchar>* out) {
    UseErrorManager(reinterpret_cast<j_common_ptr>(&info), error);
    jpeg_create_compress(&info);
    dest.out = out;
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.pub.next_output_byte = out->data();
    dest.pub.free_in_buffer = out->size();
    info.dest = &dest.pub;
  }
  ~Compressor() { jpeg_destroy_compress(&info); }
};

bool StartEncoding(Compressor& c, cv::Size size) {
  j_compress_ptr info = &c.info;
  if (setjmp(c.error.jump)) return false;
  SetJpegEncoding(info, size, false, 95);
  jpeg_start_compress(info, TRUE);
  return true;
}

bool WriteBand(Compressor& c, const cv::Mat& band) {
  if (setjmp(c.error.jump)) return false;
  JSAMPROW pointers[kBandRows];
  for (int y = 0; y < band.rows; ++y) pointers[y] = const_cast<uchar*>(band.ptr<uchar>(y));
  jpeg_write_scanlines(&c.info, pointers, static_cast<JDIMENSION>(band.rows));
  return true;
}

bool FinishEncoding(Compressor& c) {
  if (setjmp(c.error.jump)) return false;
  jpeg_finish_compress(&c.info);
  return true;
}

// The bands' indices on their way from one stage to the next. Closed by the
// stage before once it has put in its last; abandoned by any stage that
// fails, which stops every stage at its next step.
class BandQueue {
 public:
  void Push(int band) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bands.push_back(band);
    }
    m_ready.notify_one();
  }
  // The next band; -1 once the queue is closed and empty, or abandoned.
  int Pop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_abandoned || m_closed || !m_bands.empty(); });
    if (m_abandoned || m_bands.empty()) return -1;
    const int band = m_bands.front();
    m_bands.pop_front();
    return band;
  }
  void Close() { Mark(&BandQueue::m_closed); }
  void Abandon() { Mark(&BandQueue::m_abandoned); }

 private:
  void Mark(bool BandQueue::*flag) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      this->*flag = true;
    }
    m_ready.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<int> m_bands;
  bool m_closed = false, m_abandoned = false;
};

struct Band {
  cv::Mat decoded;  // kBandRows rows, `rows` of them in use
  cv::Mat passed;   // the pass's result, until encoded
  int rows = 0;
};

// Free bands go to the decoder, decoded ones to the pass, passed ones to
// the encoder, and encoded ones are free again.
struct Belt {
  std::vector<Band> bands = std::vector<Band>(kBands);
  BandQueue free, decoded, passed;
  std::atomic<bool> failed{false};

  Belt() {
    for (int i = 0; i < kBands; ++i) free.Push(i);
  }
  void Fail() {
    failed = true;
    free.Abandon();
    decoded.Abandon();
    passed.Abandon();
  }
};

void DecodeBands(Decompressor& d, Belt& belt) {
  const int width = static_cast<int>(d.info.output_width), height = static_cast<int>(d.info.output_height);
  for (int done = 0; done < height;) {
    const int index = belt.free.Pop();
    if (index < 0) return;
    Band& band = belt.bands[index];
    try {
      band.decoded.create(kBandRows, width, CV_8UC3);
    } catch (const std::exception&) {
      belt.Fail();
      return;
    }
    band.rows = std::min(kBandRows, height - done);
    if (!ReadBand(d, band.decoded, band.rows)) {
      belt.Fail();
      return;
    }
    done += band.rows;
    belt.decoded.Push(index);
  }
  // It may still find the file damaged, and then the whole photo fails too.
  if (!FinishDecoding(d)) {
    belt.Fail();
    return;
  }
  belt.decoded.Close();
}

void PassBands(const BandPass& pass, Belt& belt) {
  for (;;) {
    const int index = belt.decoded.Pop();
    if (index < 0) break;
    Band& band = belt.bands[index];
    const cv::Mat rows = band.decoded.rowRange(0, band.rows);
    try {
      band.passed = pass(rows);
    } catch (...) {
      belt.Fail();
      return;
    }
    if (band.passed.size() != rows.size() || band.passed.type() != CV_8UC3) {
      belt.Fail();
      return;
    }
    belt.passed.Push(index);
  }
  if (!belt.failed) belt.passed.Close();
}

void PrintMessages(const ErrorManager& error) {
  for (const std::string& text : error.messages) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

bool StreamJpeg(const std::vector<uchar>& bytes, const BandPass& pass, StreamedJpeg* out) {
  Decompressor d;
  if (!StartDecoding(d, bytes)) return false;
  const cv::Size size(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));

  // A photo encoded again at about its own quality takes about its own bytes.
  std::vector<uchar> encoded(std::max<std::size_t>(bytes.size(), 1 << 16));
  Compressor c(&encoded);
  if (!StartEncoding(c, size)) return false;

  Belt belt;
  std::thread decoder, passer;
  try {
    decoder = std::thread(DecodeBands, std::ref(d), std::ref(belt));
    passer = std::thread(PassBands, std::cref(pass), std::ref(belt));
  } catch (const std::exception&) {
    belt.Fail();
  }
  int written = 0;
  for (;;) {
    const int index = belt.passed.Pop();
    if (index < 0) break;
    Band& band = belt.bands[index];
    if (!WriteBand(c, band.passed)) {
      belt.Fail();
      break;
    }
    written += band.rows;
    band.passed.release();
    belt.free.Push(index);
  }
  if (decoder.joinable()) decoder.join();
  if (passer.joinable()) passer.join();
  if (belt.failed || written != size.height || !FinishEncoding(c)) return false;

  PrintMessages(d.error);
  PrintMessages(c.error);
  out->encoded.swap(encoded);
  out->size = size;
  return true;
}

}  // namespace imageio
