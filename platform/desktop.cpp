/*
 * Asks Qt for the user's standard folders and returns them as paths in the file system's encoding,
 * and hands a folder to the desktop or to a replacement opener kept in a function-local static.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
}  // namespace

std::string DocumentsFolder(bool create) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // mkpath also succeeds when the folder already exists, so with `create` only a failed creation
  // gives the empty result.
  if (folder.isEmpty() || !(create ? QDir().mkpath(folder) : QDir(folder).exists())) return {};
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return QFile::encodeName(folder).toStdString();
}

std::string PicturesFolder() {
  // Neither created nor checked here, so the returned path may not exist.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return QFile::encodeName(folder).toStdString();
}

bool OpenFolderInFileManager(const std::string& folder) {
  if (Opener()) return Opener()(folder);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
}

void SetFolderOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }
