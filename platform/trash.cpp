#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace {

QtMessageHandler g_outerHandler = nullptr;

// A filesystem without a trash is an answer, not a fault worth a line on
// the terminal; every other message passes.
void DropNoTrashWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("Unable to establish trash directory"))) return;
  if (g_outerHandler) g_outerHandler(type, context, message);
}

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

}  // namespace

std::string MoveToTrash(const std::string& path) {
  // Qt makes the Trash folder, but not the data folder it lies in, which a
  // new account may not have yet.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  g_outerHandler = qInstallMessageHandler(DropNoTrashWarning);
  QString inTrash;
  const bool moved = QFile::moveToTrash(QFile::decodeName(path.c_str()), &inTrash);
  qInstallMessageHandler(g_outerHandler);
  if (!moved) return {};
  const std::string where = QFile::encodeName(inTrash).toStdString();
  EscapeOriginalPath(where, path);
  return where;
}

bool RestoreFromTrash(const std::string& inTrash, const std::string& path) {
  if (std::rename(inTrash.c_str(), path.c_str()) != 0) return false;
  QFile::remove(InfoFileOf(inTrash));
  return true;
}
