#pragma once
// The queue between two stages of the live chain: it holds one picture, and
// a new one takes the place of one not taken yet. A stage that falls behind
// skips to the newest picture instead of working through old ones, and
// nothing grows.
#include <condition_variable>
#include <mutex>

#include "camera/live_frame.h"

class LatestFrame {
 public:
  void Put(LiveFrame frame) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_frame = std::move(frame);
      m_full = true;
    }
    m_ready.notify_one();
  }

  // Waits for a picture; false once the queue is closed.
  bool Take(LiveFrame* frame) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [&] { return m_full || m_closed; });
    return TakeLocked(frame);
  }

  // The picture there is, without waiting; false when there is none.
  bool TryTake(LiveFrame* frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return TakeLocked(frame);
  }

  // Wakes the stage waiting in Take, for good.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closed = true;
    }
    m_ready.notify_all();
  }

 private:
  bool TakeLocked(LiveFrame* frame) {
    if (!m_full || m_closed) return false;
    *frame = std::move(m_frame);
    m_frame = LiveFrame();
    m_full = false;
    return true;
  }

  std::mutex m_mutex;
  std::condition_variable m_ready;
  LiveFrame m_frame;
  bool m_full = false;
  bool m_closed = false;
};
