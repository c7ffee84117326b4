// The main window among the desktop's other windows: an ordinary window
// that other programs can cover, which the program's own dialogs block and
// stand above, and which fits a laptop's screen whole.
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <opencv2/videoio.hpp>

#include "app/resource.h"
#include "platform/dialog_window.h"
#include "tests/app/main_window_fixture.h"

using testing_support::AnswerNextModal;
using testing_support::WaitUntil;

namespace {

// What a test saw of a window the main window opened.
struct Opened {
  bool seen = false;
  QWidget* parent = nullptr;
  Qt::WindowType type = Qt::Widget;
  bool modal = false;
  bool onTop = false;  // the active modal window
};

Opened Observe(QWidget* w) {
  return {true, w->parentWidget(), w->windowType(), w->isModal(), QApplication::activeModalWidget() == w};
}

void ExpectModalChildOf(const Opened& opened, QWidget* main, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(opened.seen);
  EXPECT_EQ(opened.parent, main);
  EXPECT_EQ(opened.type, Qt::Dialog);
  EXPECT_TRUE(opened.modal);
  EXPECT_TRUE(opened.onTop);
}

// The controls as they stand: direct children that are no windows of their
// own (the tooltips are).
std::vector<QWidget*> Controls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) controls.push_back(child);
  return controls;
}

}  // namespace

// Not a dialog that stays on top of everything (that hides every other
// program and, maximised, every file manager a photo could be dragged
// from), nor modal: a plain top-level window, opened maximised, heard by
// screen readers as a frame.
TEST_F(MainWindowTest, IsAnOrdinaryWindowOpenedMaximised) {
  Run([&] {
    QWidget* window = dlg.m_hWnd;
    EXPECT_EQ(window->windowType(), Qt::Window);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
  });
}

// The camera window, the file dialog and a message box each belong to the
// main window: it is their parent (the window manager keeps them above it)
// and they block it while they are open.
TEST_F(MainWindowTest, ItsDialogsAreModalChildrenAboveIt) {
  Opened camera, fileDialog, messageBox;
  std::string caption;
  Run([&] {
    QWidget* main = dlg.m_hWnd;
    dlg.m_cameraDlg.SetCameraOpener([](cv::VideoCapture& c, const CameraChoice&) {
      c.open(std::string(ORLENA_TEST_DATA) + "/tree.avi", cv::CAP_FFMPEG);
    });
    testing_support::WhenModal(dlg.m_cameraDlg, [&] {
      camera = Observe(dlg.m_cameraDlg.m_hWnd);
      // The camera window is a dialog heard as one.
      EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.m_cameraDlg.m_hWnd)->role(), QAccessible::Dialog);
      dlg.m_cameraDlg.EndDialog(IDCANCEL);
    });
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_CAMERA)->m_hWnd)->click();
    ExpectModalChildOf(camera, main, "the camera window");

    AnswerNextModal<QFileDialog>([&](QFileDialog* d) {
      fileDialog = Observe(d);
      d->reject();
    });
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    ExpectModalChildOf(fileDialog, main, "the file dialog");

    // Enter without a photo: "Please Open an image file!".
    AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
      messageBox = Observe(box);
      caption = box->windowTitle().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    QTest::keyClick(main, Qt::Key_Return);
    ExpectModalChildOf(messageBox, main, "the message box");
    EXPECT_EQ(caption, AfxGetAppName());
  });
}

// A laptop's screen of 1366 x 768 leaves about 1366 x 700 for the client
// area under a panel and the title bar. The smallest size that shows every
// control whole fits in it, and at that size and at the smallest the
// controls are whole and none covers another (the picture area included).
TEST_F(MainWindowTest, FitsALaptopScreenWithEveryControlWholeAndApart) {
  const QSize laptop(1366, 700);
  Run([&] {
    auto* window = static_cast<DialogWindow*>(dlg.m_hWnd);
    const QSize extent = window->ControlsExtent();
    EXPECT_LE(extent.width(), laptop.width());
    EXPECT_LE(extent.height(), laptop.height());
    window->showNormal();
    for (QSize size : {laptop, extent}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
      window->resize(size);
      ASSERT_TRUE(WaitUntil([&] { return window->size() == size; }));
      const std::vector<QWidget*> controls = Controls(window);
      ASSERT_EQ(controls.size(), 18u);
      for (QWidget* control : controls)
        EXPECT_TRUE(window->rect().contains(control->geometry()))
            << control->metaObject()->className() << " " << control->accessibleName().toStdString();
      for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
              << controls[i]->metaObject()->className() << " and " << controls[j]->metaObject()->className();
      // The picture area keeps most of the window's height.
      EXPECT_GT(dlg.m_rcPicture.Height(), size.height() / 2);
    }
  });
}
