/*
 * Keeps renders in a list ordered by last use beside a running sum of their bytes, both under one
 * mutex. A hit moves to the front and a new render goes in there, so what is dropped to meet the
 * budget comes off the back.
 */
#include "app/render_cache.h"

namespace {

std::size_t BytesOf(const cv::Mat& m) { return m.total() * m.elemSize(); }

}  // namespace

RenderCache::Key RenderCache::KeyOf(const EditSteps& steps, const RenderRequest& request) {
  if (request.count == 0) return {0, 0, request.size, request.size};  // no look to carry
  const EditStep& last = *steps[request.count - 1];
  // A growing stroke keeps its serial, so the count of its squares tells the render with 3 from
  // the one with 4.
  return {last.serial, last.stroke ? last.stroke->squares.size() : 0, request.size,
          request.size == request.preview ? request.size : request.preview};
}

cv::Mat RenderCache::Find(const Key& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!(it->key == key)) continue;
    m_entries.splice(m_entries.begin(), m_entries, it);
    return m_entries.front().picture;
  }
  return cv::Mat();
}

void RenderCache::Put(const Key& key, const cv::Mat& picture) {
  // Refused before anything is dropped, so the loop below stops at the latest with the new entry
  // alone.
  if (picture.empty() || BytesOf(picture) > m_nBudget) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!(it->key == key)) continue;
    m_nBytes -= BytesOf(it->picture);
    m_entries.erase(it);
    break;
  }
  m_entries.push_front({key, picture});
  m_nBytes += BytesOf(picture);
  while (m_nBytes > m_nBudget) {
    m_nBytes -= BytesOf(m_entries.back().picture);
    m_entries.pop_back();
  }
}

std::size_t RenderCache::Bytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nBytes;
}
