// "Save As" offers the photo's own size or a longest side, and writes the
// edit at the size chosen; "Save" then writes the photo's own size again.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <opencv2/imgcodecs.hpp>

#include "effects/geometry.h"
#include "tests/app/main_window_fixture.h"

using testing_support::AnswerNextModal;
using testing_support::SelectFileIn;

namespace {

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

TEST_F(MainWindowTest, SaveAsWritesTheLongestSideChosenAndSaveThePhotosOwnSize) {
  const cv::Mat photo = Pattern(4000, 3000);
  const std::string path = WritePhoto("big.png", photo);
  const std::string small = Path("small.png");
  std::vector<std::string> offered;
  Run([&] {
    OpenThroughDialog(path);
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* sizes = dialog->findChild<QComboBox*>("save size");
      ASSERT_NE(sizes, nullptr);
      for (int i = 0; i < sizes->count(); ++i) offered.push_back(sizes->itemText(i).toStdString());
      sizes->setCurrentIndex(sizes->findData(1080));
      SelectFileIn(dialog, small);
      static_cast<QDialog*>(dialog)->accept();
    });
    dlg.OnSaveAs();
    const cv::Mat written = cv::imread(small, cv::IMREAD_UNCHANGED);
    EXPECT_EQ(written.size(), cv::Size(1080, 810));
    EXPECT_TRUE(Same(written, fx::ResizedToLongSide(photo, 1080))) << "averaged from the photo's own pixels";
    dlg.OnSave();  // now into small.png, at the photo's own size
    EXPECT_TRUE(Same(cv::imread(small, cv::IMREAD_UNCHANGED), photo));
  });
  EXPECT_EQ(offered, (std::vector<std::string>{
                         "Photo's own size (4000 x 3000)", "Longest side 4096 (4096 x 3072)",
                         "Longest side 2048 (2048 x 1536)", "Longest side 1920 (1920 x 1440)",
                         "Longest side 1280 (1280 x 960)", "Longest side 1080 (1080 x 810)"}));
}

// The own size is chosen at first: a Save As that does not look at the list
// writes the photo as it is.
TEST_F(MainWindowTest, SaveAsKeepsThePhotosOwnSizeUnlessToldOtherwise) {
  const cv::Mat photo = Pattern(300, 200);
  const std::string path = WritePhoto("photo.png", photo);
  Run([&] {
    OpenThroughDialog(path);
    testing_support::ChooseFileInNextDialog(Path("copy.png"));
    dlg.OnSaveAs();
    EXPECT_TRUE(Same(cv::imread(Path("copy.png"), cv::IMREAD_UNCHANGED), photo));
  });
}
