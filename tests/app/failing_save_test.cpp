// "Save" when the disk says no: of an opened photo and of a camera picture,
// into a read-only file, a read-only folder, a folder that is gone and a
// full disk. The failure is reported, the file on disk stays as it was,
// nothing is left behind, and the next "Save" works again.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "tests/app/main_window_fixture.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/unprivileged.h"

using testing_support::AnswerNextModal;
using testing_support::FolderContents;

namespace {

namespace fs = std::filesystem;

enum class Trouble { ReadOnlyFile, ReadOnlyFolder, FolderGone, DiskFull };

struct SaveCase {
  const char* what;
  Trouble trouble;
  std::string reason;  // in the message
};

const SaveCase kCases[] = {
    {"ReadOnlyFile", Trouble::ReadOnlyFile, "read-only"},
    {"ReadOnlyFolder", Trouble::ReadOnlyFolder, "cannot be written to"},
    {"FolderGone", Trouble::FolderGone, "does not exist"},
    {"DiskFull", Trouble::DiskFull, "File too large"},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

// While it lives, answers every message box: "Yes" to the question whether
// to replace a file, OK to the others, and keeps their texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
      }
    });
    m_timer.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer m_timer;
};

// A disk that is full after a few bytes, while it lives.
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &m_old);
    struct rlimit small = m_old;
    small.rlim_cur = 1000;
    m_previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_previous);
  }

 private:
  struct rlimit m_old;
  void (*m_previous)(int);
};

class FailingSave : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {
 protected:
  void SetUp() override {
    const Trouble t = GetParam().trouble;
    ranUnprivileged = (t == Trouble::ReadOnlyFile || t == Trouble::ReadOnlyFolder) &&
                      testing_support::RanAsUnprivilegedUser();
    if (ranUnprivileged) return;
    folder = Path("photos");
    fs::create_directory(folder);
  }
  void TearDown() override {
    if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  }

  // Puts the trouble in place for a write of `file` in `folder`.
  void MakeTrouble(const std::string& file) {
    switch (GetParam().trouble) {
      case Trouble::ReadOnlyFile:
        ::chmod(file.c_str(), 0444);
        break;
      case Trouble::ReadOnlyFolder:
        ::chmod(folder.c_str(), 0555);
        break;
      case Trouble::FolderGone:
        fs::remove_all(folder);
        break;
      case Trouble::DiskFull:
        break;  // for the save itself only
    }
  }

  // Takes the trouble away again, as far as it can be.
  void EndTrouble(const std::string& file) {
    if (GetParam().trouble == Trouble::FolderGone) fs::create_directory(folder);
    if (fs::exists(folder)) ::chmod(folder.c_str(), 0755);
    if (fs::exists(file)) ::chmod(file.c_str(), 0644);
  }

  void SaveInTrouble() {
    if (GetParam().trouble == Trouble::DiskFull) {
      FullDisk full;
      dlg.OnSave();
    } else {
      dlg.OnSave();
    }
  }

  void ExpectReport(const std::vector<std::string>& texts, const std::string& file) {
    ASSERT_FALSE(texts.empty());
    const std::string& report = texts.back();
    EXPECT_EQ(report.rfind("Could not save \"" + file + "\": ", 0), 0u) << report;
    EXPECT_NE(report.find(GetParam().reason), std::string::npos) << report;
  }

  bool ranUnprivileged = false;  // the test ran in a child without root's powers
  std::string folder;
};

}  // namespace

TEST_P(FailingSave, OfAnOpenedPhoto) {
  if (ranUnprivileged) return;
  const std::string file = folder + "/photo.png";
  ASSERT_TRUE(cv::imwrite(file, Pattern(300, 200)));
  const std::string original = ReadBytes(file);
  BoxAnswerer boxes;
  Run([&] {
    OpenThroughDialog(file);
    cv::bitwise_not(dlg.State().Working(), dlg.State().Working());  // an edit worth saving
    MakeTrouble(file);
    const auto before = fs::exists(folder) ? FolderContents(folder) : decltype(FolderContents(folder))();
    SaveInTrouble();
    ExpectReport(boxes.texts, file);
    if (fs::exists(folder)) {
      EXPECT_TRUE(FolderContents(folder) == before) << "a file was changed or left behind";
      EXPECT_TRUE(ReadBytes(file) == original) << "the original changed";
    }
    // The same "Save" works once the trouble is gone.
    EndTrouble(file);
    const std::size_t reports = boxes.texts.size();
    dlg.OnSave();
    EXPECT_EQ(boxes.texts.size(), reports);
  });
  cv::Mat edited;
  cv::bitwise_not(Pattern(300, 200), edited);
  const cv::Mat saved = cv::imread(file);
  ASSERT_EQ(saved.size(), edited.size());
  EXPECT_EQ(cv::norm(saved, edited, cv::NORM_INF), 0);
}

TEST_P(FailingSave, OfACameraPicture) {
  if (ranUnprivileged) return;
  const std::string file = folder + "/still.jpg";
  ASSERT_TRUE(cv::imwrite(file, Pattern(64, 48)));  // an older picture of that name
  const std::string original = ReadBytes(file);
  BoxAnswerer boxes;
  Run([&] {
    dlg.SetState(ImageState::Opened(Pattern(320, 240), ""));  // as a camera picture leaves it
    const Trouble trouble = GetParam().trouble;
    if (trouble != Trouble::FolderGone) MakeTrouble(file);
    const auto before = FolderContents(folder);
    AnswerNextModal<QFileDialog>([&](QFileDialog* d) {
      testing_support::SelectFileIn(d, file);
      static_cast<QDialog*>(d)->accept();
      // Gone after the user chose it.
      if (trouble == Trouble::FolderGone) MakeTrouble(file);
    });
    SaveInTrouble();
    ExpectReport(boxes.texts, file);
    if (fs::exists(folder)) {
      EXPECT_TRUE(FolderContents(folder) == before) << "a file was changed or left behind";
      EXPECT_TRUE(ReadBytes(file) == original) << "the original changed";
    }
    EXPECT_TRUE(dlg.State().Path().empty());

    EndTrouble(file);
    testing_support::ChooseFileInNextDialog(file);
    dlg.OnSave();
    EXPECT_EQ(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                            [](const std::string& t) { return t.rfind("Could not save", 0) == 0; }),
              1);
  });
  EXPECT_EQ(cv::imread(file).size(), cv::Size(320, 240));
}

INSTANTIATE_TEST_SUITE_P(, FailingSave, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });
