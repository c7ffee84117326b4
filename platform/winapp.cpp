#include "platform/winapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <QTextCodec>
#include <QTimer>
#include <QWidget>

namespace {

CWinApp* g_app = nullptr;
QtMessageHandler g_nextHandler = nullptr;

// Qt asks the X server where a top-level window is on every ConfigureNotify;
// when the window has just closed, the server answers "XCB error: 3
// (BadWindow) ... (TranslateCoords)". A race nobody can act on, printed on
// the terminal now and then as a window closes; every other message passes.
void DropClosingWindowRaces(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool race = qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
                    message.contains(QLatin1String("XCB error: 3 (BadWindow)")) &&
                    message.contains(QLatin1String("(TranslateCoords)"));
  if (!race && g_nextHandler) g_nextHandler(type, context, message);
}

}  // namespace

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
  g_nextHandler = qInstallMessageHandler(DropClosingWindowRaces);
  QApplication application(argc, argv);
  // File names are UTF-8 bytes, whatever the locale says.
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  if (app->InitInstance()) application.exec();
  return app->ExitInstance();
}

void SetDesktopEntryName(const char* appId) { QGuiApplication::setDesktopFileName(QString::fromUtf8(appId)); }

// OpenCV's named windows run the event loop while the first dialog is still
// being built, before it shows: until a modal dialog is on screen, look
// again a little later.
void CallWhenShown(std::function<void()> work) {
  QTimer::singleShot(0, [work = std::move(work)]() mutable {
    const QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
      work();
    } else {
      QTimer::singleShot(10, [work = std::move(work)]() mutable { CallWhenShown(std::move(work)); });
    }
  });
}
