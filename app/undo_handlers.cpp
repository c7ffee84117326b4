// Undo and redo, and what follows a state being put back.
#include "app/orlena_dlg.h"

void COrlenaDlg::Change(const std::function<void(ImageState&)>& change) {
  ImageState next = m_state;
  change(next);
  next.MarkEdited();
  m_history.Record(std::move(m_state));
  m_state = std::move(next);
}

void COrlenaDlg::OnUndo() {
  if (!m_history.CanUndo()) return;
  m_state = m_history.Undo(std::move(m_state));
  ShowRestoredState();
}

void COrlenaDlg::OnRedo() {
  if (!m_history.CanRedo()) return;
  m_state = m_history.Redo(std::move(m_state));
  ShowRestoredState();
}

void COrlenaDlg::SetState(ImageState state) {
  m_history.Clear();
  m_state = std::move(state);
  ShowRestoredState();
}

// A state kept from before a resize is fitted to the window as it is now;
// that changes only its view, not its save size.
void COrlenaDlg::ShowRestoredState() {
  m_nMosaicDrag = 0;
  if (!IsWindow()) return;  // nothing on screen yet
  if (m_comboFilter.IsWindow()) m_comboFilter.SetCurSel(m_state.FilterIndex());
  if (m_state.HasPhoto()) {
    if (m_picture.IsWindow()) FitToPicture();
    ShowWorking();
  }
  UpdateMosaicBrush();
}
