/*
 * Writes each picture as often as the clock requires, or not at all.
 */
#include "camera/recording_sink.h"

#include "camera/picture_fit.h"

void RecordingSink::Put(const LiveFrame& frame) {
  const auto elapsed = std::chrono::steady_clock::now() - m_start;
  // At 120 ms, 2 + 1 = 3 slots are due; with 1 written, two copies follow.
  const int due = static_cast<int>(elapsed / kFramePeriod) + 1;
  int written = m_written.load();
  if (written >= due) return;
  const cv::Mat fitted = FitInside(AsColour(frame.picture), m_size);
  for (; written < due; ++written) m_writer.write(fitted);
  m_written.store(written);
}
