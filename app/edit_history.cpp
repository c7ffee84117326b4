#include "app/edit_history.h"

#include <set>

void EditHistory::Record(const ImageState& before, const ImageState& after) {
  if (m_places.empty()) {
    m_steps = before.Steps();
    m_places.push_back({m_steps.size(), before.EditId(), {}});
    m_nCursor = 0;
  }
  m_places.resize(m_nCursor + 1);
  m_places.back().brush = before.BrushInUse();
  // `after` left the steps before its last filter out; the list keeps them
  // for the places before it.
  const EditSteps& next = after.Steps();
  m_steps.resize(std::min(m_steps.size(), m_places.back().steps));
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (i < m_steps.size()) {
      if (!m_steps[i]) m_steps[i] = next[i];
    } else {
      m_steps.push_back(next[i]);
    }
  }
  m_places.push_back({next.size(), after.EditId(), after.BrushInUse()});
  ++m_nCursor;
  DropOldest();
}

ImageState EditHistory::At(const Place& place, const ImageState& current) const {
  return current.AtSteps(m_steps, place.steps, place.editId, place.brush);
}

// The place left keeps the brush as it is now: it may have been taken up
// or put away since the change.
ImageState EditHistory::Undo(const ImageState& current) {
  m_places[m_nCursor].brush = current.BrushInUse();
  return At(m_places[--m_nCursor], current);
}

ImageState EditHistory::Redo(const ImageState& current) {
  m_places[m_nCursor].brush = current.BrushInUse();
  return At(m_places[++m_nCursor], current);
}

void EditHistory::Clear() {
  m_steps.clear();
  m_places.clear();
  m_nCursor = 0;
}

std::optional<ImageState> EditHistory::Find(std::uint64_t editId, const ImageState& current) const {
  for (const Place& place : m_places)
    if (place.editId == editId) return At(place, current);
  return std::nullopt;
}

// What the list holds for undo and redo alone: the steps that the place on
// screen does not render (the state on screen holds those itself).
std::size_t EditHistory::Bytes() const {
  if (m_places.empty()) return 0;
  const std::size_t shown = m_places[m_nCursor].steps;
  std::size_t from = shown;
  while (from > 0 && m_steps[from - 1] && m_steps[from - 1]->kind != EditStep::Kind::kFilter) --from;
  if (from > 0) --from;
  std::size_t bytes = 0;
  std::set<const void*> donors;
  for (std::size_t i = 0; i < m_steps.size(); ++i) {
    const auto& step = m_steps[i];
    if (!step || (i >= from && i < shown)) continue;
    bytes += step->Bytes();
    const auto& faces = step->args.faces;
    if (faces && faces->donor.data && donors.insert(faces->donor.datastart).second)
      bytes += faces->donor.total() * faces->donor.elemSize();
  }
  return bytes;
}

void EditHistory::DropOldest() {
  const auto drop = [this] {
    m_places.pop_front();
    --m_nCursor;
    // What no kept place renders goes: the steps before the last filter of
    // the oldest place.
    std::size_t moot = m_places.front().steps;
    while (moot > 0 && (!m_steps[moot - 1] || m_steps[moot - 1]->kind != EditStep::Kind::kFilter)) --moot;
    // Turns, mirrors and crops stay: the filters after them start from them.
    for (std::size_t i = 0; i + 1 < moot; ++i)
      if (m_steps[i] && m_steps[i]->kind != EditStep::Kind::kGeometry) m_steps[i].reset();
  };
  while (m_places.size() > kMaxSteps + 1) drop();
  // One change is always kept, however large: the last one can be undone.
  while (m_nCursor > 1 && Bytes() > kMaxBytes) drop();
}
