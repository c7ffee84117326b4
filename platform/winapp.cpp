#include "platform/winapp.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTextCodec>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <vector>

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

// Work that waits for the main window to be on screen. A zero timer is not
// enough: a nested event loop (OpenCV's, while a view is created) runs it
// before the window is shown, and a message box from it would stand alone.
class WhenShown : public QObject {
 public:
  static WhenShown& Instance() {
    static WhenShown* instance = new WhenShown(qApp);
    return *instance;
  }

  void Add(std::function<void()> work) {
    m_work.push_back(std::move(work));
    if (!m_shown && MainWindowExposed()) {
      m_shown = true;
      qApp->removeEventFilter(this);
    }
    if (m_shown) Release();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_shown && event->type() == QEvent::Expose && IsMainWindow(watched) &&
        static_cast<QWindow*>(watched)->isExposed()) {
      m_shown = true;
      qApp->removeEventFilter(this);
      Release();
    }
    return false;
  }

 private:
  explicit WhenShown(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

  static QWindow* MainWindow() {
    CWinApp* app = AfxGetApp();
    const CWnd* main = app ? app->m_pMainWnd : nullptr;
    return main && main->m_hWnd ? main->m_hWnd->windowHandle() : nullptr;
  }
  static bool IsMainWindow(QObject* watched) { return watched && watched == MainWindow(); }
  static bool MainWindowExposed() { return MainWindow() && MainWindow()->isExposed(); }

  // After the expose has been handled, so the window is drawn first.
  void Release() {
    std::vector<std::function<void()>> work;
    work.swap(m_work);
    for (auto& w : work) QTimer::singleShot(0, std::move(w));
  }

  std::vector<std::function<void()>> m_work;
  bool m_shown = false;
};

// OpenCV shows a named window's own frame as soon as it is created; every
// view of this program is embedded in a dialog, so no frame may ever reach
// the screen on its own.
class HideViewFrames : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->isWindow() && qstrcmp(widget->metaObject()->className(), "CvWindow") == 0)
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    return false;
  }
};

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
  application.installEventFilter(new HideViewFrames(&application));
  if (app->InitInstance()) application.exec();
  return app->ExitInstance();
}

void SetDesktopEntryName(const char* appId) { QGuiApplication::setDesktopFileName(QString::fromUtf8(appId)); }

void CallWhenShown(std::function<void()> work) { WhenShown::Instance().Add(std::move(work)); }
