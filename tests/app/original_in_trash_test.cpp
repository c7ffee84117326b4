// The first "Save" over an opened photo keeps the original in the desktop's
// Trash, where a file manager restores it from; "Save As" writes elsewhere,
// and "Save" follows it there.
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>

#include "app/opened_original.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/metadata_fixtures.h"

namespace {

std::string TrashFolder() { return qgetenv("XDG_DATA_HOME").toStdString() + "/Trash"; }

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
    names.push_back(name.toStdString());
  return names;
}

class OriginalInTrash : public MainWindowTest {
 protected:
  void SetUp() override { QDir(QString::fromStdString(TrashFolder())).removeRecursively(); }

  void Smooth() { QTest::keyClick(dlg.m_hWnd, Qt::Key_Return); }
};

// A name with a space and a letter outside ASCII, which the Trash's record
// of where the file was must carry percent-encoded.
TEST_F(OriginalInTrash, TheFirstSaveKeepsTheOriginalAndLaterSavesAddNothing) {
  const std::string name = "my beach \xC3\xA9.jpg";
  const std::string photo = WritePhoto(name, Pattern(300, 200));
  const std::string original = ReadBytes(photo);
  Run([&] {
    dlg.OpenPhoto(photo);
    Smooth();
    dlg.OnSave();
    EXPECT_EQ(FileNames(TrashFolder() + "/files"), std::vector<std::string>{name});
    EXPECT_TRUE(ReadBytes(TrashFolder() + "/files/" + name) == original) << "the original's bytes changed";
    const std::string info = ReadBytes(TrashFolder() + "/info/" + name + ".trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
    const QString text = QString::fromStdString(info);
    const QString pathLine = text.section("Path=", 1).section('\n', 0, 0);
    EXPECT_EQ(QByteArray::fromPercentEncoding(pathLine.toLatin1()).toStdString(), photo);
    EXPECT_FALSE(pathLine.contains(' ')) << "not percent-encoded";
    const QDateTime deleted =
        QDateTime::fromString(text.section("DeletionDate=", 1).section('\n', 0, 0), Qt::ISODate);
    EXPECT_LT(std::abs(deleted.secsTo(QDateTime::currentDateTime())), 60);

    const std::string firstSave = ReadBytes(photo);
    EXPECT_TRUE(firstSave != original);
    Smooth();
    dlg.OnSave();
    EXPECT_TRUE(ReadBytes(photo) != firstSave);
    EXPECT_EQ(FileNames(TrashFolder() + "/files"), std::vector<std::string>{name});
    EXPECT_EQ(FileNames(TrashFolder() + "/info"), std::vector<std::string>{name + ".trashinfo"});
  });
  EXPECT_EQ(cv::imread(photo).size(), cv::Size(300, 200));
}

// A data folder that cannot hold a Trash: the save goes ahead as it always
// did, says nothing more, and leaves nothing beside the photo, nor in the
// current folder, where Qt's own last resort would put the original.
TEST_F(OriginalInTrash, WhereNoTrashCanTakeItTheSaveStillWrites) {
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const QString currentFolder = QDir::currentPath();
  const std::string notAFolder = Path("data-home");
  const std::string scratch = Path("current");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(scratch)));
  WritePhoto("data-home.png", Pattern(4, 4));
  ASSERT_EQ(std::rename(Path("data-home.png").c_str(), notAFolder.c_str()), 0);
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(notAFolder));
  QDir::setCurrent(QString::fromStdString(scratch));
  const std::string photo = WritePhoto("photo.png", Pattern(300, 200));
  const std::string original = ReadBytes(photo);
  testing_support::MessageBoxRecorder boxes;
  Run([&] {
    dlg.OpenPhoto(photo);
    Smooth();
    dlg.OnSave();
  });
  qputenv("XDG_DATA_HOME", dataHome);
  QDir::setCurrent(currentFolder);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  EXPECT_TRUE(ReadBytes(photo) != original);
  EXPECT_EQ(FileNames(tmp.path().toStdString()), (std::vector<std::string>{"data-home", "photo.png"}));
  EXPECT_TRUE(QDir(QString::fromStdString(scratch)).isEmpty()) << "the original went to the current folder";
}

// Should the new file fail to take the original's place once the original
// went to the Trash, the original comes back and the Trash forgets it.
TEST_F(OriginalInTrash, AFailedReplacementBringsTheOriginalBack) {
  const std::string photo = WritePhoto("photo.png", Pattern(30, 20));
  const std::string original = ReadBytes(photo);
  OpenedOriginal opened;
  opened.Remember(photo);
  const bool written = opened.Write([&](const BeforeReplacing& beforeReplacing) {
    beforeReplacing(photo);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(photo))) << "not moved to the Trash";
    return false;
  });
  EXPECT_FALSE(written);
  EXPECT_TRUE(ReadBytes(photo) == original);
  EXPECT_TRUE(FileNames(TrashFolder() + "/files").empty());
  EXPECT_TRUE(FileNames(TrashFolder() + "/info").empty());
}

// Ctrl+Shift+S offers the photo's own folder and name and every type "Open"
// reads; the copy has the save size and the metadata, the original stays
// as it was, and from then on "Save" writes the copy.
TEST_F(OriginalInTrash, SaveAsWritesACopyThatSaveThenFollows) {
  const std::string photo = Path("photo.png");
  testing_support::WritePhotoWithMetadata(photo, Pattern(300, 200), 1, {});
  const std::string original = ReadBytes(photo);
  const std::string copy = Path("copy.jpg");
  Run([&] {
    dlg.OpenPhoto(photo);
    Smooth();
    testing_support::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->directory().absolutePath(), tmp.path());
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
        EXPECT_EQ(edit->text(), "photo.png");
      }
      EXPECT_TRUE(dialog->nameFilters().first().startsWith("Photos (")) << dialog->nameFilters().first().toStdString();
      testing_support::SelectFileIn(dialog, copy);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::keyClick(dlg.m_hWnd, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg.State().Path(), copy);
    const std::string firstCopy = ReadBytes(copy);
    Smooth();
    QTest::keyClick(dlg.m_hWnd, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ReadBytes(copy) != firstCopy);
  });
  EXPECT_TRUE(ReadBytes(photo) == original);
  EXPECT_TRUE(FileNames(TrashFolder() + "/files").empty());
  const cv::Mat written = cv::imread(copy);
  EXPECT_EQ(written.size(), cv::Size(300, 200));
  EXPECT_EQ(ReadBytes(copy).substr(0, 2), "\xFF\xD8") << "not a JPEG";
  testing_support::ExpectKept(testing_support::ReadWithExiv2Library(copy), testing_support::Kept::Everything,
                              cv::Size(300, 200), {}, "Exiv2 library");
}

}  // namespace
