// "Camera": a still picture from the camera window becomes the new photo.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"

void COrlenaDlg::OnCamera() {
  if (m_cameraDlg.DoModal() != IDOK) return;
  // Another photo: a new history, as after "Open".
  m_history.Clear();
  m_state = ImageState::FromCamera(m_cameraDlg.m_matPicture.clone(),
                                   cv::Size(m_rcPicture.Width(), m_rcPicture.Height()));
  FitToPicture();
  m_state.MakeFilterBase();
  // Shown at its fitted size, so the view is the working image 1:1.
  ShowWorking();
}
