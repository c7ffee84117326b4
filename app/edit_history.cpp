#include "app/edit_history.h"

void EditHistory::Record(ImageState before) {
  m_redo.clear();
  m_undo.push_back(std::move(before));
  DropOldest();
}

ImageState EditHistory::Undo(ImageState current) {
  ImageState previous = std::move(m_undo.back());
  m_undo.pop_back();
  m_redo.push_back(std::move(current));
  return previous;
}

ImageState EditHistory::Redo(ImageState current) {
  ImageState next = std::move(m_redo.back());
  m_redo.pop_back();
  m_undo.push_back(std::move(current));
  DropOldest();
  return next;
}

void EditHistory::Clear() {
  m_undo.clear();
  m_redo.clear();
}

const ImageState* EditHistory::Find(std::uint64_t editId) const {
  for (const ImageState& step : m_undo)
    if (step.EditId() == editId) return &step;
  for (const ImageState& step : m_redo)
    if (step.EditId() == editId) return &step;
  return nullptr;
}

void EditHistory::MoveTo(const std::string& path) {
  for (ImageState& step : m_undo) step.MoveTo(path);
  for (ImageState& step : m_redo) step.MoveTo(path);
}

// Neighbouring steps share the pixels one change left alone (the filter
// base, a canvas), so each counts what it holds beyond the step before it.
std::size_t EditHistory::Bytes() const {
  std::size_t bytes = 0;
  const ImageState* previous = nullptr;
  for (const ImageState& step : m_undo) {
    bytes += step.PixelBytesBeyond(previous);
    previous = &step;
  }
  previous = nullptr;
  for (const ImageState& step : m_redo) {
    bytes += step.PixelBytesBeyond(previous);
    previous = &step;
  }
  return bytes;
}

void EditHistory::DropOldest() {
  while (m_undo.size() > kMaxSteps) m_undo.pop_front();
  // One step is always kept, however large: the last change can be undone.
  while (m_undo.size() > 1 && Bytes() > kMaxBytes) m_undo.pop_front();
}
