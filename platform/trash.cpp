#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <sys/stat.h>

namespace {

// The trash keeps each file in files/ and what it knows of it in
// info/NAME.trashinfo beside that folder.
QString InfoFileOf(const std::string& inTrash) {
  const QFileInfo file(QFile::decodeName(inTrash.c_str()));
  return QFileInfo(file.absolutePath()).dir().filePath("info/" + file.fileName() + ".trashinfo");
}

// File managers read Path as a URL's path, escaped byte by byte; Qt 5.15
// writes it as it is, so a name with "%41" in it would come back as "A".
void EscapeOriginalPath(const std::string& inTrash, const std::string& path) {
  QFile in(InfoFileOf(inTrash));
  if (!in.open(QIODevice::ReadOnly)) return;
  QList<QByteArray> lines = in.readAll().split('\n');
  in.close();
  const QByteArray absolute = QFile::encodeName(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath());
  for (QByteArray& line : lines)
    if (line.startsWith("Path=")) line = "Path=" + QUrl::toPercentEncoding(absolute, "/");
  QSaveFile out(in.fileName());
  if (out.open(QIODevice::WriteOnly) && out.write(lines.join('\n')) >= 0) out.commit();
}

// The Trash in the user's data folder, made when missing (as Qt would, for
// the owner alone), and the data folder too, which a new account may lack.
bool HomeTrashUsable() {
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return false;
  const QByteArray trash = QFile::encodeName(dataHome + "/Trash");
  ::mkdir(trash.constData(), 0700);
  return QFileInfo(QFile::decodeName(trash)).isDir();
}

}  // namespace

std::string MoveToTrash(const std::string& path) {
  // Qt's last resort is the Trash in the user's data folder. Where even
  // that cannot be, Qt 5.15 does not give up: it moves the file into
  // files/ of the current folder. So it is asked only when it can succeed.
  if (!HomeTrashUsable()) return {};
  QString inTrash;
  if (!QFile::moveToTrash(QFile::decodeName(path.c_str()), &inTrash)) return {};
  const std::string where = QFile::encodeName(inTrash).toStdString();
  EscapeOriginalPath(where, path);
  return where;
}

bool RestoreFromTrash(const std::string& inTrash, const std::string& path) {
  if (std::rename(inTrash.c_str(), path.c_str()) != 0) return false;
  QFile::remove(InfoFileOf(inTrash));
  return true;
}
