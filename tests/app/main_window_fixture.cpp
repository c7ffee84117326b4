/*
 * Makes test photos on disk and drives the main window through its own open, resize and drop
 * handling. Helpers that use dlg are called inside Run, while the window exists; the free
 * functions need no fixture.
 */
#include "tests/app/main_window_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

// Channels wrap at 256: at x 40, y 10 blue is 310, stored as 54.
cv::Mat MainWindowTest::Pattern(int cols, int rows) {
  cv::Mat image(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>((x * 7 + y * 3) & 255),
                                            static_cast<uchar>((x * y) & 255),
                                            static_cast<uchar>((y * 5) & 255));
    }
  }
  return image;
}

// The extension in `name` picks the format; a failed write is recorded, yet the path still
// returns.
std::string MainWindowTest::WritePhoto(const std::string& name, const cv::Mat& image) const {
  std::string path = Path(name);
  EXPECT_TRUE(cv::imwrite(path, image)) << path;
  return path;
}

// The choice is queued first because OnOpen blocks while its modal dialog is open.
void MainWindowTest::OpenThroughDialog(const std::string& path) {
  testing_support::ChooseFileInNextDialog(path);
  dlg.OnOpen();
}

// Leaves the maximised state first, then waits, as a resize may take effect late.
bool MainWindowTest::ShowAtSize(const QSize& size) {
  dlg.m_hWnd->showNormal();
  dlg.m_hWnd->resize(size);
  return testing_support::WaitUntil([&] { return dlg.m_hWnd->size() == size; });
}

// Uses a fresh Mat, since copied cv::Mat headers share pixels.
void MainWindowTest::PaintWorking(const cv::Scalar& colour) {
  ImageState state = dlg.State();
  state.ReplaceWorking(cv::Mat(state.Working().size(), state.Working().type(), colour));
  dlg.SetState(state);
}

// An unreadable file gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The result reflects the drag's entry only, not the drop.
bool DragAndDrop(QWidget* window, QMimeData* data) {
  const QPoint at(window->width() / 2, window->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return true;
}
