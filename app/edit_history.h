#pragma once
// Undo and redo along one list of steps: the history keeps the photo's
// steps, and where each change the user made left the list, and moves a
// cursor over those places. A state is brought back by rendering its
// steps again (the render cache mostly has it), so the history costs the
// steps' bytes, not pictures.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/image_state.h"

class EditHistory {
 public:
  // The oldest places go first once either bound is passed.
  static constexpr std::size_t kMaxSteps = 50;
  static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

  // A change: `after` is `before` with the steps the change added (one,
  // mostly). The places that redo could reach go.
  void Record(const ImageState& before, const ImageState& after);
  bool CanUndo() const { return m_nCursor > 0; }
  bool CanRedo() const { return m_nCursor + 1 < m_places.size(); }
  // The state before the last change, of `current`'s photo at its fit.
  ImageState Undo(const ImageState& current);
  // The state that the last undo left.
  ImageState Redo(const ImageState& current);
  // A new photo: nothing before it can be brought back.
  void Clear();
  // The kept place that is edit `editId`, as a state of `current`'s
  // photo; none when no place is.
  std::optional<ImageState> Find(std::uint64_t editId, const ImageState& current) const;

  std::size_t UndoSteps() const { return m_nCursor; }
  std::size_t RedoSteps() const { return m_places.empty() ? 0 : m_places.size() - 1 - m_nCursor; }
  // The bytes the kept steps hold, each shared donor's pixels once.
  std::size_t Bytes() const;

 private:
  struct Place {
    std::size_t steps;     // how many of the list's steps make it
    std::uint64_t editId;  // the edit it is
    std::optional<ImageState::Brush> brush;  // the mosaic brush, when in use there
  };
  ImageState At(const Place& place, const ImageState& current) const;
  void DropOldest();

  EditSteps m_steps;  // the one list; entries no place needs are empty
  std::deque<Place> m_places;  // oldest first
  std::size_t m_nCursor = 0;   // the place the window shows
};
