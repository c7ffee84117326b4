// "Camera": a still picture from the camera window becomes the new photo,
// with the filter it had live.
#include "app/orlena_dlg.h"

void COrlenaDlg::OnCamera() {
  if (m_cameraDlg.DoModal() != IDOK) return;
  if (!AskBeforeLosingChanges()) return;
  // The filters run on it at the size the live picture had, so that a
  // filter's lines keep the weight the user saw.
  const cv::Mat picture = m_cameraDlg.m_matPicture.clone();
  m_photoSamples.release();
  m_photoAlpha.release();
  m_scaledAlpha.release();
  StartPhoto(ImageState::FromCamera(picture, cv::Size(m_rcPicture.Width(), m_rcPicture.Height()),
                                    m_cameraDlg.ScaledAsLive(picture)));
  // No file holds it yet: it counts as unsaved until it is saved somewhere.
  m_original.Forget();
  m_nSavedEdit = 0;
  // The filter seen live, applied as if chosen in the "Filter:" list: one
  // step of its own, which "None" or Undo takes back to the plain picture.
  const int filter = m_cameraDlg.LiveFilter();
  if (filter > 0 && m_comboFilter.IsWindow()) {
    m_comboFilter.SetCurSel(filter);
    OnFilterSelChange();
  }
}
