// "Camera": a still picture from the camera window becomes the new photo.
#include "app/orlena_dlg.h"

void COrlenaDlg::OnCamera() {
  if (m_cameraDlg.DoModal() != IDOK) return;
  if (!AskBeforeLosingChanges()) return;
  StartPhoto(ImageState::FromCamera(m_cameraDlg.m_matPicture.clone(),
                                    cv::Size(m_rcPicture.Width(), m_rcPicture.Height())));
  // No file holds it yet: it counts as unsaved until it is saved somewhere.
  m_original.Forget();
  m_nSavedEdit = 0;
}
