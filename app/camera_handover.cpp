// "Camera": a still picture from the camera window becomes the new photo.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"

void COrlenaDlg::OnCamera() {
  if (m_cameraDlg.DoModal() != IDOK) return;
  cv::Mat picture;
  m_cameraDlg.m_matPicture.copyTo(picture);
  ReplaceWorking(picture);
  ShowWorking();
  FitToPicture();
  m_matFilterBase = m_matWorking.clone();
  m_nOrigWidth = m_matWorking.cols;
  m_nOrigHeight = m_matWorking.rows;
  m_strImagePath.clear();
  m_metadata = PhotoMetadata();  // the camera's picture has none
  // Shown once more at its fitted size, so the view is the working image 1:1.
  ShowWorking();
}
