#include "app/orlena_app.h"

#include <QTimer>

#include "app/orlena_dlg.h"
#include "face/landmarks.h"

COrlenaApp theApp;

COrlenaApp::COrlenaApp() { m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART; }

// Runs the main dialog; FALSE then ends the program instead of starting a
// message loop of the application's own.
BOOL COrlenaApp::InitInstance() {
  CWinApp::InitInstance();
  COrlenaDlg dlg;
  m_pMainWnd = &dlg;
  // Once the window is up, the face swap's model and detector load in the background.
  QTimer::singleShot(0, [] { face::StartPreparingFaceSwap(face::LandmarkModelPath()); });
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
