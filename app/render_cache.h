#pragma once
// The renders of a photo's steps kept for their next use, within a budget
// of bytes: undo, redo, the 100 % view and "Save" find what was shown or
// made before instead of making it again. The least recently used go
// first. Shared by every state of the photo, the background renders' too.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <opencv2/core.hpp>

#include "app/edit_steps.h"

class RenderCache {
 public:
  // A render: the list's step it ends with (0 for the photo alone), how
  // many squares that step had if it is a stroke under way, and the sizes.
  struct Key {
    std::uint64_t serial = 0;
    std::size_t squares = 0;
    cv::Size size, preview;
    bool operator==(const Key& o) const {
      return serial == o.serial && squares == o.squares && size == o.size && preview == o.preview;
    }
  };
  static Key KeyOf(const EditSteps& steps, const RenderRequest& request);

  explicit RenderCache(std::size_t budgetBytes) : m_nBudget(budgetBytes) {}
  // The render kept under `key`; empty when none is. Its pixels are never
  // written: whoever paints on a render paints on a copy.
  cv::Mat Find(const Key& key);
  // Keeps `picture` under `key`; one larger than the budget is not kept.
  void Put(const Key& key, const cv::Mat& picture);
  std::size_t Bytes() const;

 private:
  struct Entry {
    Key key;
    cv::Mat picture;
  };
  mutable std::mutex m_mutex;
  std::list<Entry> m_entries;  // the most recently used first
  std::size_t m_nBytes = 0;
  std::size_t m_nBudget;
};
