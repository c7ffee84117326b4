#pragma once
// Undo and redo over whole image states. A step keeps the state before the
// change; since states share their unchanged pixels, a step at window size
// costs about one image.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/image_state.h"

class EditHistory {
 public:
  // The oldest steps go first once either bound is passed.
  static constexpr std::size_t kMaxSteps = 50;
  static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

  // `before` is the state a change has just replaced; the redo steps go.
  void Record(ImageState before);
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  // The state before the last change; `current` becomes the redo step.
  ImageState Undo(ImageState current);
  // The state that the last undo left; `current` becomes the undo step.
  ImageState Redo(ImageState current);
  // A new photo: nothing before it can be brought back.
  void Clear();
  // The kept step that is edit `editId`; null when none is.
  const ImageState* Find(std::uint64_t editId) const;
  // "Save As": every kept step belongs to the file at `path` now.
  void MoveTo(const std::string& path);

  std::size_t UndoSteps() const { return m_undo.size(); }
  std::size_t RedoSteps() const { return m_redo.size(); }
  // The pixel bytes that the kept steps hold beyond their neighbours.
  std::size_t Bytes() const;

 private:
  void DropOldest();

  std::deque<ImageState> m_undo;  // oldest first
  std::vector<ImageState> m_redo;  // next redo last
};
