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

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain(int argc, char** argv) {
  QApplication application(argc, argv);
  // File names are UTF-8 bytes, whatever the locale says.
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (app->InitInstance()) application.exec();
  return app->ExitInstance();
}

void SetDesktopEntryName(const char* appId) { QGuiApplication::setDesktopFileName(QString::fromUtf8(appId)); }

void CallWhenShown(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }
