#include "platform/winapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextCodec>
#include <QTimer>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::HandleCommandLine(const std::vector<std::string>&) { return -1; }

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  // --help and --version need no display.
  const int status = app->HandleCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (status >= 0) return status;
  QApplication application(argc, argv);
  // File names are UTF-8 bytes, whatever the locale says.
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  if (app->InitInstance()) application.exec();
  return app->ExitInstance();
}

void SetDesktopEntryName(const char* appId) { QGuiApplication::setDesktopFileName(QString::fromUtf8(appId)); }

void CallWhenShown(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }
