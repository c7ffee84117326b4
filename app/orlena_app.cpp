#include "app/orlena_app.h"

#include <opencv2/core/utils/logger.hpp>

#include "app/orlena_dlg.h"
#include "face/landmark_model.h"
#include "face/landmarks.h"

COrlenaApp theApp;

COrlenaApp::COrlenaApp() = default;

// Runs the main dialog; FALSE then ends the program instead of starting a
// message loop of the application's own.
BOOL COrlenaApp::InitInstance() {
  CWinApp::InitInstance();
  // OpenCV's notices (no camera, GStreamer's complaints, a one-time note on
  // matrix expressions) are not for the user; its errors still are.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // Wayland compositors match the window to its desktop entry, and so to its
  // icon, by this name.
  SetDesktopEntryName(ORLENA_APP_ID);
  COrlenaDlg dlg;
  m_pMainWnd = &dlg;
  // Once the window is up, the face swap's model and detector load in the
  // background, so that the first press is as quick as the next.
  CallWhenShown([] { face::StartPreparingFaceSwap(face::LandmarkModelPath()); });
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
