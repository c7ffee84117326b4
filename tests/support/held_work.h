#pragma once
// Holds the window's long work at a gate the test opens itself: whatever
// the test does before opening it (a key, a cancel, ending the program)
// lands while the job runs, on any machine, however fast.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/background_work.h"

namespace testing_support {

class HeldWork {
 public:
  HeldWork() : m_gate(std::make_shared<Gate>()) {
    SetWorkGate([gate = m_gate] {
      std::unique_lock<std::mutex> lock(gate->mutex);
      ++gate->held;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return gate->open; });
    });
  }
  ~HeldWork() {
    Open();
    SetWorkGate(nullptr);
  }
  HeldWork(const HeldWork&) = delete;
  HeldWork& operator=(const HeldWork&) = delete;

  // Lets the jobs held, and every job after them, go on.
  void Open() {
    std::lock_guard<std::mutex> lock(m_gate->mutex);
    m_gate->open = true;
    m_gate->changed.notify_all();
  }
  // How many jobs have reached the gate.
  int Held() const {
    std::lock_guard<std::mutex> lock(m_gate->mutex);
    return m_gate->held;
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int held = 0;
  };
  std::shared_ptr<Gate> m_gate;
};

}  // namespace testing_support
