// Undo and redo, and what follows a state being put back.
#include "app/orlena_dlg.h"

void COrlenaDlg::Change(const std::function<void(ImageState&)>& change, Fit fit) {
  ImageState next = m_state;
  change(next);
  // Any change leaves the crop: its frame was on the photo as it was.
  m_crop.Stop();
  next.MarkEdited();
  m_history.Record(m_state, next);
  m_state = std::move(next);
  ShowState(fit);
}

void COrlenaDlg::OnUndo() {
  if (!m_history.CanUndo()) return;
  Restore(m_history.Undo(m_state));
}

void COrlenaDlg::OnRedo() {
  if (!m_history.CanRedo()) return;
  Restore(m_history.Redo(m_state));
}

void COrlenaDlg::SetState(ImageState state) {
  m_history.Clear();
  Restore(std::move(state));
}

// The list shows the item the user last chose, which is what made the
// picture after a new step. A state brought back, or a new photo ("None"),
// needs it set.
void COrlenaDlg::ShowFilterOfState() {
  if (m_comboFilter.IsWindow()) m_comboFilter.SetCurSel(m_state.FilterIndex());
}

void COrlenaDlg::Restore(ImageState state) {
  m_state = std::move(state);
  m_crop.Stop();
  m_nMosaicDrag = 0;
  ShowFilterOfState();
  // A state kept from before a resize is fitted to the window as it is now;
  // that changes only its view, not its save size.
  ShowState(Fit::kYes);
}

void COrlenaDlg::ShowState(Fit fit) {
  if (!IsWindow()) return;  // nothing on screen yet
  if (fit == Fit::kYes && m_state.HasPhoto() && m_picture.IsWindow()) FitToPicture();
  UpdateMosaicBrush();
  if (m_state.HasPhoto()) ShowWorking();
}
