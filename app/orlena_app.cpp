#include "app/orlena_app.h"

#include "app/orlena_dlg.h"

COrlenaApp theApp;

COrlenaApp::COrlenaApp() = default;

// Runs the main dialog; FALSE then ends the program instead of starting a
// message loop of the application's own.
BOOL COrlenaApp::InitInstance() {
  CWinApp::InitInstance();
  COrlenaDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
