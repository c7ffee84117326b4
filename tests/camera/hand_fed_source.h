#pragma once
// A camera for the live chain's tests that gives a picture only when the
// test hands it one, and otherwise blocks in its read as a stalled camera
// does, until the test lets it go.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "camera/live_frame.h"

struct HandFeed {
  std::mutex mutex;
  std::condition_variable change;
  std::deque<cv::Mat> pictures;
  bool openBlocks = false;  // Open waits for the release too
  bool ended = false;       // Read says no more once the pictures are out
  bool released = false;    // the test lets the camera go: every wait ends
  bool destroyed = false;   // the chain let go of the source
  double rate = 0;          // the pictures a second the camera says it gives

  void Give(const cv::Mat& picture) { Change([&] { pictures.push_back(picture); }); }
  void End() { Change([&] { ended = true; }); }
  void Release() { Change([&] { released = true; }); }
  bool Destroyed() {
    std::lock_guard<std::mutex> lock(mutex);
    return destroyed;
  }
  template <typename F>
  void Change(F f) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      f();
    }
    change.notify_all();
  }
};

class HandFedSource : public FrameSource {
 public:
  explicit HandFedSource(std::shared_ptr<HandFeed> feed) : m_feed(std::move(feed)) {}
  ~HandFedSource() override { m_feed->Change([&] { m_feed->destroyed = true; }); }
  bool Open() override {
    std::unique_lock<std::mutex> lock(m_feed->mutex);
    m_feed->change.wait(lock, [&] { return !m_feed->openBlocks || m_feed->released; });
    return !m_feed->released;
  }
  bool Read(cv::Mat& frame) override {
    std::unique_lock<std::mutex> lock(m_feed->mutex);
    m_feed->change.wait(lock, [&] { return !m_feed->pictures.empty() || m_feed->ended || m_feed->released; });
    if (m_feed->pictures.empty()) return false;
    frame = m_feed->pictures.front();
    m_feed->pictures.pop_front();
    return true;
  }
  double FrameRate() const override {
    std::lock_guard<std::mutex> lock(m_feed->mutex);
    return m_feed->rate;
  }

 private:
  std::shared_ptr<HandFeed> m_feed;
};
