#pragma once
// A main window under test, run modally, with a scratch folder.
#include <gtest/gtest.h>

#include <QSize>
#include <QTemporaryDir>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "app/orlena_dlg.h"
#include "tests/support/modal.h"

class MainWindowTest : public ::testing::Test {
 protected:
  void Run(const std::function<void()>& body) { testing_support::RunInDialog(dlg, body); }
  std::string Path(const std::string& name) const { return tmp.path().toStdString() + "/" + name; }

  // A photo with detail everywhere, so that any change shows.
  static cv::Mat Pattern(int cols, int rows);
  // Writes `image` to `name` in the scratch folder and returns its path.
  std::string WritePhoto(const std::string& name, const cv::Mat& image) const;
  // Opens `path` through the real open dialog.
  void OpenThroughDialog(const std::string& path);
  // Shows the window in its normal state at `size`; false when it did not
  // get that size.
  bool ShowAtSize(const QSize& size);
  // Gives the working image new pixels of one colour, as an effect would.
  void PaintWorking(const cv::Scalar& colour);

  COrlenaDlg dlg;
  QTemporaryDir tmp;
};

std::string ReadBytes(const std::string& path);

class QMimeData;
class QWidget;
// Drags `data` over the window and drops it there, as a file manager does;
// true when the window took the drag.
bool DragAndDrop(QWidget* window, QMimeData* data);
